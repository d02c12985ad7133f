// The sync queue commands and their registration. Command thread.
#include "commands/sync/sync_queue_commands.h"

#include "commands/sync/queue_compaction.h"
#include "lib/command_table.h"
#include "local_store/records.h"
#include "local_store/write_transaction.h"

namespace ombry::sync {
namespace {

using local_store::Statement;
using local_store::Step;

constexpr const char* kListEntriesSql =
    "SELECT id, operation, entity_type, entity_id, payload, created_at, retries, last_error "
    "FROM sync_queue ORDER BY created_at ASC, id ASC";
constexpr const char* kCountSql = "SELECT COUNT(*) FROM sync_queue";
constexpr const char* kEnqueueSql =
    "INSERT INTO sync_queue (operation, entity_type, entity_id, payload) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kDeleteEntrySql = "DELETE FROM sync_queue WHERE id = ?1";
constexpr const char* kMarkFailedSql =
    "UPDATE sync_queue SET retries = retries + 1, last_error = ?1 WHERE id = ?2";
constexpr const char* kClearPageDirtySql = "UPDATE pages SET dirty = 0 WHERE id = ?1";
constexpr const char* kClearRowDirtySql = "UPDATE database_rows SET dirty = 0 WHERE id = ?1";

// A JSON string as to_compact_json writes it. Plain ASCII, the usual case, is escaped here;
// anything else goes through the JSON library so that invalid UTF-8 is replaced the same way.
void append_json_string(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      out += local_store::to_compact_json(local_store::Json(std::string(text)));
      return;
    }
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// One SyncQueueEntry, keys in ascending byte order; false when a column is not of its type.
bool append_entry(std::string& out, const Statement& row) {
  const auto id = row.integer(0);
  const auto operation = row.text(1);
  const auto entity_type = row.text(2);
  const auto entity_id = row.text(3);
  const auto payload = row.text(4);
  const auto created_at = row.text(5);
  const auto retries = row.integer(6);
  const auto last_error = row.optional_text(7);
  if (!id || !operation || !entity_type || !entity_id || !payload || !created_at || !retries ||
      !last_error) {
    return false;
  }
  out += out.size() > 1 ? ",{\"created_at\":" : "{\"created_at\":";
  append_json_string(out, *created_at);
  out += ",\"entity_id\":";
  append_json_string(out, *entity_id);
  out += ",\"entity_type\":";
  append_json_string(out, *entity_type);
  out += ",\"id\":";
  out += std::to_string(*id);
  out += ",\"last_error\":";
  if (*last_error) {
    append_json_string(out, **last_error);
  } else {
    out += "null";
  }
  out += ",\"operation\":";
  append_json_string(out, *operation);
  out += ",\"payload\":";
  append_json_string(out, *payload);
  out += ",\"retries\":";
  out += std::to_string(*retries);
  out += '}';
  return true;
}

// Runs one statement with `bind` applied on a fresh connection.
template <typename Bind>
std::expected<void, std::string> run_statement(DbPool& db, const char* sql, Bind&& bind) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto statement = (*connection)->prepare(sql);
  if (!statement) return std::unexpected(statement.error());
  bind(*statement);
  return statement->execute();
}

}  // namespace

std::expected<std::string, std::string> get_sync_queue_entries(DbPool& db) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto statement = (*connection)->prepare(kListEntriesSql);
  if (!statement) return std::unexpected(statement.error());
  std::string out = "[";
  for (;;) {
    // A stepping failure ends the list with the entries read so far.
    auto step = statement->step();
    if (!step || *step == Step::done) break;
    const auto mark = out.size();
    if (!append_entry(out, *statement)) out.resize(mark);
  }
  out += ']';
  return out;
}

std::expected<std::int64_t, std::string> get_sync_queue_count(DbPool& db) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto statement = (*connection)->prepare(kCountSql);
  if (!statement) return std::unexpected(statement.error());
  auto step = statement->step();
  if (!step) return std::unexpected(step.error());
  if (*step == Step::done) return std::unexpected(std::string(local_store::kNoRowsMessage));
  const auto count = statement->integer(0);
  if (!count) return std::unexpected(std::string("Invalid column type"));
  return *count;
}

std::expected<std::int64_t, std::string> enqueue_sync_entry(DbPool& db, std::string operation,
                                                            std::string entity_type,
                                                            std::string entity_id, std::string payload) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto statement = (*connection)->prepare(kEnqueueSql);
  if (!statement) return std::unexpected(statement.error());
  statement->bind(1, std::string_view(operation))
      .bind(2, std::string_view(entity_type))
      .bind(3, std::string_view(entity_id))
      .bind(4, std::string_view(payload));
  if (auto done = statement->execute(); !done) return std::unexpected(done.error());
  return sqlite3_last_insert_rowid((*connection)->raw());
}

std::expected<void, std::string> delete_sync_queue_entry(DbPool& db, std::int64_t entry_id) {
  return run_statement(db, kDeleteEntrySql, [&](Statement& s) { s.bind(1, entry_id); });
}

std::expected<void, std::string> mark_sync_entry_failed(DbPool& db, std::int64_t entry_id,
                                                        std::string error) {
  return run_statement(db, kMarkFailedSql, [&](Statement& s) { s.bind(1, std::string_view(error)).bind(2, entry_id); });
}

std::expected<void, std::string> clear_dirty_flag(DbPool& db, std::string entity_type,
                                                  std::string entity_id) {
  // The connection is taken for every type, so a pool failure fails the call whatever the type.
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  const char* sql = entity_type == "page" ? kClearPageDirtySql
                    : entity_type == "row" ? kClearRowDirtySql
                                           : nullptr;
  if (!sql) return {};
  auto statement = (*connection)->prepare(sql);
  if (!statement) return std::unexpected(statement.error());
  return statement->bind(1, std::string_view(entity_id)).execute();
}

std::expected<std::int64_t, std::string> compact_sync_queue(DbPool& db) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto& conn = **connection;
  return local_store::in_write_transaction(conn, [&]() -> std::expected<std::int64_t, std::string> {
    auto pairs = read_compaction_pairs(conn, PairRows::grouped);
    if (!pairs) return std::unexpected(pairs.error());
    auto deleter = PairDeleter::prepare(conn);
    if (!deleter) return std::unexpected(deleter.error());
    std::int64_t deleted = 0;
    for (const auto& pair : *pairs) {
      auto entries = deleter->delete_entries(pair);
      if (!entries) return std::unexpected(entries.error());
      deleted += *entries;
      // The queue entries are what matters; a local record that cannot be deleted stays.
      (void)deleter->delete_local_record(pair);
    }
    return deleted;
  });
}

}  // namespace ombry::sync

namespace ombry {

void add_sync_queue_commands(CommandTable& table) {
  table.push_back(pool_command("get_sync_queue_entries", &sync::get_sync_queue_entries, {}));
  table.push_back(pool_command("get_sync_queue_count", &sync::get_sync_queue_count, {}));
  table.push_back(pool_command("enqueue_sync_entry", &sync::enqueue_sync_entry,
                               {"operation", "entity_type", "entity_id", "payload"}));
  table.push_back(pool_command("delete_sync_queue_entry", &sync::delete_sync_queue_entry, {"entry_id"}));
  table.push_back(
      pool_command("mark_sync_entry_failed", &sync::mark_sync_entry_failed, {"entry_id", "error"}));
  table.push_back(
      pool_command("clear_dirty_flag", &sync::clear_dirty_flag, {"entity_type", "entity_id"}));
  table.push_back(pool_command("compact_sync_queue", &sync::compact_sync_queue, {}));
}

}  // namespace ombry
