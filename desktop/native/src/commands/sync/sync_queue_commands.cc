// The sync queue commands and their registration. Command thread.
#include "commands/sync/sync_queue_commands.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "commands/sync/queue_compaction.h"
#include "dispatch/command_table.h"
#include "dispatch/json_text.h"
#include "local_store/records.h"
#include "local_store/write_transaction.h"

namespace ombry::commands::sync {
namespace {

using local_store::Statement;
using local_store::Step;

// The id settles the order of entries with the same created_at, so they are listed in a fixed
// order.
constexpr const char* kListEntriesSql =
    "SELECT id, operation, entity_type, entity_id, payload, created_at, retries, last_error "
    "FROM sync_queue ORDER BY created_at ASC, id ASC";
constexpr const char* kCountSql = "SELECT COUNT(*) FROM sync_queue";
// created_at and retries are not given, so they take the defaults of the table.
constexpr const char* kEnqueueSql =
    "INSERT INTO sync_queue (operation, entity_type, entity_id, payload) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kDeleteEntrySql = "DELETE FROM sync_queue WHERE id = ?1";
// The increment happens inside the statement, so no earlier read of retries is needed and no
// update between a read and a write can be lost.
constexpr const char* kMarkFailedSql = "UPDATE sync_queue SET retries = retries + 1, last_error = ?1 WHERE id = ?2";
constexpr const char* kClearPageDirtySql = "UPDATE pages SET dirty = 0 WHERE id = ?1";
constexpr const char* kClearRowDirtySql = "UPDATE database_rows SET dirty = 0 WHERE id = ?1";

// Column reads without copies; the row's text stays valid until the next step.
std::optional<std::string_view> text_view(const Statement& row, int column) {
  // The type is checked first because sqlite3_column_text would turn a number into text and return
  // a null pointer for NULL.
  if (row.column_type(column) != SQLITE_TEXT) return std::nullopt;
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(row.raw(), column));
  // The length is asked for after the text call, so it counts the bytes of that UTF-8 text, and a
  // text with a zero byte inside is kept whole.
  return std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(row.raw(), column)));
}

void append_integer(std::string& out, std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits
  // and its error code needs no check.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// One SyncQueueEntry, keys in ascending byte order; false when a column is not of its type.
bool append_entry(std::string& out, const Statement& row) {
  // All columns are read and checked before the first append, so a row that is refused leaves
  // `out` as it was.
  const auto id = row.integer(0);
  const auto operation = text_view(row, 1);
  const auto entity_type = text_view(row, 2);
  const auto entity_id = text_view(row, 3);
  const auto payload = text_view(row, 4);
  const auto created_at = text_view(row, 5);
  const auto retries = row.integer(6);
  const bool error_is_null = row.column_type(7) == SQLITE_NULL;
  // NULL is a valid last_error and gets an empty text here, so that nullopt in the check below
  // means a wrong type and nothing else. `error_is_null` later decides between null and a string.
  const auto last_error = error_is_null ? std::optional<std::string_view>("") : text_view(row, 7);
  if (!id || !operation || !entity_type || !entity_id || !payload || !created_at || !retries || !last_error) {
    return false;
  }
  // The list starts as "[", size 1. The first entry therefore gets no comma, and a longer text
  // means that an entry stands before this one.
  out += out.size() > 1 ? ",{\"created_at\":" : "{\"created_at\":";
  append_json_string(out, *created_at);
  out += ",\"entity_id\":";
  append_json_string(out, *entity_id);
  out += ",\"entity_type\":";
  append_json_string(out, *entity_type);
  out += ",\"id\":";
  append_integer(out, *id);
  out += ",\"last_error\":";
  if (error_is_null) {
    out += "null";
  } else {
    append_json_string(out, *last_error);
  }
  out += ",\"operation\":";
  append_json_string(out, *operation);
  out += ",\"payload\":";
  // The payload goes out as a JSON string, not as a nested object: a stored {"a":1} is written as
  // "{\"a\":1}", and the reader has to parse it a second time.
  append_json_string(out, *payload);
  out += ",\"retries\":";
  append_integer(out, *retries);
  out += '}';
  return true;
}

// Runs one statement with `bind` applied on a fresh connection.
template <typename Bind>
std::expected<void, std::string> run_statement(DbPool& db, const char* sql, Bind&& bind) {
  // The connection is declared before the statement, so the statement is destroyed first, while
  // its connection is still held. The functions below that prepare their own statement rely on the
  // same order.
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto statement = (*connection)->prepare(sql);
  if (!statement) return std::unexpected(statement.error());
  bind(*statement);
  return statement->execute();
}

}  // namespace

// append_entry copies the column texts into `out` before the next step, which would invalidate its
// views.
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
    // An entry with a column of the wrong type is left out and the list goes on; cutting back to
    // `mark` keeps the array well formed even if part of an entry had been written.
    if (!append_entry(out, *statement)) out.resize(mark);
  }
  out += ']';
  return out;
}

// COUNT(*) takes in each row, also those that get_sync_queue_entries leaves out, so the count can
// be higher than the length of that list.
std::expected<std::int64_t, std::string> get_sync_queue_count(DbPool& db) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto statement = (*connection)->prepare(kCountSql);
  if (!statement) return std::unexpected(statement.error());
  auto step = statement->step();
  if (!step) return std::unexpected(step.error());
  // An aggregate without GROUP BY gives one row even for an empty table, so an empty queue is
  // answered with 0 and not with this error.
  if (*step == Step::done) return std::unexpected(std::string(local_store::kNoRowsMessage));
  const auto count = statement->integer(0);
  if (!count) return std::unexpected(std::string("Invalid column type"));
  return *count;
}

std::expected<std::int64_t, std::string> enqueue_sync_entry(DbPool& db, std::string operation, std::string entity_type,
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
  // SQLite keeps the last rowid per connection, so it has to be read from the connection that ran
  // the insert, before that goes back to the pool.
  return sqlite3_last_insert_rowid((*connection)->raw());
}

// An id that is not in the queue matches no row, which is no error, so settling the same entry
// twice does no harm.
std::expected<void, std::string> delete_sync_queue_entry(DbPool& db, std::int64_t entry_id) {
  return run_statement(db, kDeleteEntrySql, [&](Statement& s) { s.bind(1, entry_id); });
}

std::expected<void, std::string> mark_sync_entry_failed(DbPool& db, std::int64_t entry_id, std::string error) {
  // The statement takes the error as ?1 and the id as ?2, the reverse of this function's
  // parameters.
  return run_statement(db, kMarkFailedSql, [&](Statement& s) { s.bind(1, std::string_view(error)).bind(2, entry_id); });
}

std::expected<void, std::string> clear_dirty_flag(DbPool& db, std::string entity_type, std::string entity_id) {
  // The connection is taken for every type, so a pool failure fails the call whatever the type.
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  // The table is chosen from fixed statements, so entity_type never becomes part of the SQL text.
  const char* sql = entity_type == "page" ? kClearPageDirtySql : entity_type == "row" ? kClearRowDirtySql : nullptr;
  if (!sql) return {};
  auto statement = (*connection)->prepare(sql);
  if (!statement) return std::unexpected(statement.error());
  return statement->bind(1, std::string_view(entity_id)).execute();
}

std::expected<std::int64_t, std::string> compact_sync_queue(DbPool& db) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto& conn = **connection;
  // The pairs, the entry ids and the deletes share one write transaction, so no other connection
  // can add an entry for a pair between the reads and the deletes.
  return local_store::in_write_transaction(conn, [&]() -> std::expected<std::int64_t, std::string> {
    auto pairs = read_compaction_pairs(conn, PairRows::grouped);
    if (!pairs) return std::unexpected(pairs.error());
    auto deleter = PairDeleter::prepare(conn);
    if (!deleter) return std::unexpected(deleter.error());
    std::int64_t deleted = 0;
    // An example: a page with one create, two update entries and one delete entry is a single
    // pair. delete_entries removes all four, `deleted` grows by 4, and then the page's row goes. A
    // page with only update and delete entries is no pair, and its delete stays queued.
    for (const auto& pair : *pairs) {
      auto entries = deleter->delete_entries(pair);
      // Failing to delete queue entries ends the whole compaction with the error, unlike a failure
      // on the local record below.
      if (!entries) return std::unexpected(entries.error());
      deleted += *entries;
      // The queue entries are what matters; a local record that cannot be deleted stays.
      (void)deleter->delete_local_record(pair);
    }
    return deleted;
  });
}

// The names in braces stand in the order of each function's parameters after the pool. Keep the
// two in step when a parameter is added or moved; {} is for commands that take nothing but the
// pool.
void add_sync_queue_commands(CommandTable& table) {
  table.push_back(pool_command("get_sync_queue_entries", &get_sync_queue_entries, {}));
  table.push_back(pool_command("get_sync_queue_count", &get_sync_queue_count, {}));
  table.push_back(
      pool_command("enqueue_sync_entry", &enqueue_sync_entry, {"operation", "entity_type", "entity_id", "payload"}));
  table.push_back(pool_command("delete_sync_queue_entry", &delete_sync_queue_entry, {"entry_id"}));
  table.push_back(pool_command("mark_sync_entry_failed", &mark_sync_entry_failed, {"entry_id", "error"}));
  table.push_back(pool_command("clear_dirty_flag", &clear_dirty_flag, {"entity_type", "entity_id"}));
  table.push_back(pool_command("compact_sync_queue", &compact_sync_queue, {}));
}

}  // namespace ombry::commands::sync
