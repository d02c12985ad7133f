// Count and compaction of the sync queue for the engine. Engine thread.
#include "sync_engine/engine_queue.h"

#include "commands/sync/queue_compaction.h"
#include "local_store/write_transaction.h"

namespace ombry::sync_engine {
namespace {

namespace compaction = commands::sync;

// Counts the rows of sync_queue and deletes the pairs that compaction finds in it, each on a
// connection taken from the pool for that call. Compaction reads the pairs and deletes them inside
// one write transaction.
constexpr const char* kCountSql = "SELECT COUNT(*) FROM sync_queue";

}  // namespace

std::int64_t count_sync_queue(local_store::DbPool& db) {
  auto connection = db.get();
  if (!connection) return 0;
  auto statement = (*connection)->prepare(kCountSql);
  if (!statement) return 0;
  const auto step = statement->step();
  // A failed step and one that yields no row both end here as 0, so callers cannot tell a failure
  // from an empty queue.
  if (!step || *step != local_store::Step::row) return 0;
  return statement->integer(0).value_or(0);
}

void compact_queue_in_engine(local_store::DbPool& db) {
  auto connection = db.get();
  if (!connection) return;
  auto& conn = **connection;
  (void)local_store::in_write_transaction(conn, [&]() -> std::expected<void, std::string> {
    const auto pairs = compaction::read_compaction_pairs(conn, compaction::PairRows::per_create_entry);
    if (!pairs) return std::unexpected(pairs.error());
    auto deleter = compaction::PairDeleter::prepare(conn);
    if (!deleter) return std::unexpected(deleter.error());
    // Results are dropped per pair, so one failed deletion does not stop the next, and the lambda
    // still reports success.
    for (const auto& pair : *pairs) {
      (void)deleter->delete_entries(pair);
      (void)deleter->delete_local_record(pair);
    }
    return {};
  });
}

}  // namespace ombry::sync_engine
