// Pair query and deletes of the queue compaction. The thread that holds the connection.
#include "commands/sync/queue_compaction.h"

namespace ombry::sync {
namespace {

using local_store::Connection;
using local_store::Statement;
using local_store::Step;

constexpr const char* kPairsPerCreateEntrySql =
    "SELECT c.entity_type, c.entity_id FROM sync_queue c "
    "WHERE c.operation LIKE 'create%' AND EXISTS (SELECT 1 FROM sync_queue d "
    "WHERE d.entity_type = c.entity_type AND d.entity_id = c.entity_id AND d.operation LIKE 'delete%')";
constexpr const char* kPairsGroupedSql =
    "SELECT c.entity_type, c.entity_id FROM sync_queue c "
    "WHERE c.operation LIKE 'create%' AND EXISTS (SELECT 1 FROM sync_queue d "
    "WHERE d.entity_type = c.entity_type AND d.entity_id = c.entity_id AND d.operation LIKE 'delete%') "
    "GROUP BY c.entity_type, c.entity_id";
constexpr const char* kDeleteEntriesSql = "DELETE FROM sync_queue WHERE entity_type = ?1 AND entity_id = ?2";
constexpr const char* kDeletePageSql = "DELETE FROM pages WHERE id = ?1";
constexpr const char* kDeleteRowSql = "DELETE FROM database_rows WHERE id = ?1";
constexpr const char* kDeleteFavoriteSql = "DELETE FROM favorites WHERE id = ?1";

std::expected<void, std::string> run_once(Statement& statement) {
  auto result = statement.execute();
  (void)statement.reset();  // reports the step's error again; that one is already in `result`
  return result;
}

}  // namespace

std::expected<std::vector<CompactionPair>, std::string> read_compaction_pairs(Connection& connection,
                                                                              PairRows rows) {
  auto statement =
      connection.prepare(rows == PairRows::grouped ? kPairsGroupedSql : kPairsPerCreateEntrySql);
  if (!statement) return std::unexpected(statement.error());
  std::vector<CompactionPair> pairs;
  for (;;) {
    auto step = statement->step();
    if (!step) return std::unexpected(step.error());
    if (*step == Step::done) return pairs;
    auto type = statement->text(0);
    auto id = statement->text(1);
    if (type && id) pairs.push_back({std::move(*type), std::move(*id)});
  }
}

std::expected<PairDeleter, std::string> PairDeleter::prepare(Connection& connection) {
  auto entries = connection.prepare(kDeleteEntriesSql);
  if (!entries) return std::unexpected(entries.error());
  return PairDeleter(connection, std::move(*entries));
}

std::expected<std::int64_t, std::string> PairDeleter::delete_entries(const CompactionPair& pair) {
  entries_.bind(1, std::string_view(pair.entity_type)).bind(2, std::string_view(pair.entity_id));
  if (auto done = run_once(entries_); !done) return std::unexpected(done.error());
  return sqlite3_changes64(connection_->raw());
}

std::expected<void, std::string> PairDeleter::delete_local_record(const CompactionPair& pair) {
  std::optional<Statement>* slot = nullptr;
  const char* sql = nullptr;
  if (pair.entity_type == "page") {
    slot = &pages_, sql = kDeletePageSql;
  } else if (pair.entity_type == "row") {
    slot = &rows_, sql = kDeleteRowSql;
  } else if (pair.entity_type == "favorite") {
    slot = &favorites_, sql = kDeleteFavoriteSql;
  } else {
    return {};
  }
  if (!*slot) {
    auto statement = connection_->prepare(sql);
    if (!statement) return std::unexpected(statement.error());
    slot->emplace(std::move(*statement));
  }
  (*slot)->bind(1, std::string_view(pair.entity_id));
  return run_once(**slot);
}

}  // namespace ombry::sync
