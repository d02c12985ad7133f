// Pair query and deletes of the queue compaction. The thread that holds the connection.
#include "commands/sync/queue_compaction.h"

namespace ombry::commands::sync {
namespace {

using local_store::Connection;
using local_store::Statement;
using local_store::Step;

// sync_queue has no index on (entity_type, entity_id): a correlated EXISTS, or a delete by the pair
// alone, would scan the whole queue once per entry or pair. The IN list below is built once, and
// the entries are deleted by their ids, which the pair's delete reads up front.
#define OMBRY_DELETED_ENTITIES \
  "(entity_type, entity_id) IN (SELECT entity_type, entity_id FROM sync_queue WHERE operation LIKE 'delete%')"
constexpr const char* kPairsPerCreateEntrySql =
    "SELECT entity_type, entity_id FROM sync_queue WHERE operation LIKE 'create%' AND " OMBRY_DELETED_ENTITIES;
constexpr const char* kPairsGroupedSql =
    "SELECT entity_type, entity_id FROM sync_queue WHERE operation LIKE 'create%' AND " OMBRY_DELETED_ENTITIES
    " GROUP BY entity_type, entity_id";
constexpr const char* kEntriesOfDeletedSql =
    "SELECT entity_type, entity_id, id FROM sync_queue WHERE " OMBRY_DELETED_ENTITIES;
#undef OMBRY_DELETED_ENTITIES
// The pair's conditions stay, so the statement deletes nothing but the pair's entries.
constexpr const char* kDeleteEntriesSql =
    "DELETE FROM sync_queue WHERE id IN (SELECT value FROM json_each(?3)) AND entity_type = ?1 AND entity_id = ?2";
constexpr const char* kDeletePageSql = "DELETE FROM pages WHERE id = ?1";
constexpr const char* kDeleteRowSql = "DELETE FROM database_rows WHERE id = ?1";
constexpr const char* kDeleteFavoriteSql = "DELETE FROM favorites WHERE id = ?1";

std::expected<void, std::string> run_once(Statement& statement) {
  auto result = statement.execute();
  (void)statement.reset();  // reports the step's error again; that one is already in `result`
  return result;
}

}  // namespace

std::expected<std::vector<CompactionPair>, std::string> read_compaction_pairs(Connection& connection, PairRows rows) {
  auto statement = connection.prepare(rows == PairRows::grouped ? kPairsGroupedSql : kPairsPerCreateEntrySql);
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
  auto select = connection.prepare(kEntriesOfDeletedSql);
  if (!select) return std::unexpected(select.error());
  EntryIds ids;
  for (;;) {
    auto step = select->step();
    if (!step) return std::unexpected(step.error());
    if (*step == Step::done) break;
    auto type = select->text(0);
    auto id = select->text(1);
    if (!type || !id) continue;
    std::string& list = ids[PairKey{std::move(*type), std::move(*id)}];
    list.push_back(list.empty() ? '[' : ',');
    list += std::to_string(select->integer(2).value_or(0));
  }
  for (auto& [pair, list] : ids) list.push_back(']');
  return PairDeleter(connection, std::move(*entries), std::move(ids));
}

std::expected<std::int64_t, std::string> PairDeleter::delete_entries(const CompactionPair& pair) {
  const auto found = ids_.find(PairKey{pair.entity_type, pair.entity_id});
  if (found == ids_.end()) return 0;
  entries_.bind(1, std::string_view(pair.entity_type))
      .bind(2, std::string_view(pair.entity_id))
      .bind(3, std::string_view(found->second));
  if (auto done = run_once(entries_); !done) return std::unexpected(done.error());
  // Each pair's entries go once; a second pass of the same pair deletes nothing, as the queue
  // then holds none of them.
  ids_.erase(found);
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

}  // namespace ombry::commands::sync
