// Row cache and local row edits. Command thread.
#include "commands/databases/row_cache.h"

#include "commands/databases/database_records.h"
#include "commands/databases/listed_rows.h"
#include "local_store/clock.h"
#include "local_store/sync_queue_append.h"
#include "local_store/write_transaction.h"

namespace ombry::commands::databases {
namespace {

namespace queue_kind = local_store::queue_kind;

// Keeps an SQLite copy of database rows and lets them be edited while offline. A listing from the
// service passes through read_listed_rows into write_rows, which swaps out the clean rows and
// leaves unlisted dirty ones in place. A local create, update or delete runs inside one
// in_write_transaction call, row statement first and queue entry last, so a failed row statement
// returns before anything is queued. Create and update then read the row back with load_row, so
// the caller gets what was stored. The dirty column links the two paths: edits set it to 1,
// listings write 0.
constexpr std::string_view kClearCleanRows = "DELETE FROM database_rows WHERE database_id = ?1 AND dirty = 0";
constexpr std::string_view kCacheRow =
    "INSERT OR REPLACE INTO database_rows (id, database_id, cells, position, created_by, created_at, "
    "updated_at, dirty) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0)";
constexpr std::string_view kSelectRowsOfDatabase =
    "SELECT id, database_id, cells, position, created_by, created_at, updated_at FROM database_rows "
    "WHERE database_id = ?1 ORDER BY position ASC";
// COALESCE turns the NULL that MAX gives for a database without rows into 0. Clean and dirty rows
// both count.
constexpr std::string_view kMaxRowPosition =
    "SELECT COALESCE(MAX(position), 0) FROM database_rows WHERE database_id = ?1";
// ?6 is used twice, so a new row starts with equal created_at and updated_at. This is a plain
// INSERT, unlike kCacheRow: an id that is already cached makes it fail instead of replacing the
// row.
constexpr std::string_view kCreateRow =
    "INSERT INTO database_rows (id, database_id, cells, position, created_by, created_at, updated_at, "
    "dirty) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, 1)";
constexpr std::string_view kSelectStoredCells = "SELECT cells FROM database_rows WHERE id = ?1";
// The row is found by id alone. The placeholder numbers differ from those of the statement below,
// so each needs its own bind chain.
constexpr std::string_view kUpdateRowWithPosition =
    "UPDATE database_rows SET cells = ?1, position = ?2, updated_at = ?3, dirty = 1 WHERE id = ?4";
constexpr std::string_view kUpdateRowWithoutPosition =
    "UPDATE database_rows SET cells = ?1, updated_at = ?2, dirty = 1 WHERE id = ?3";
constexpr std::string_view kDeleteRow = "DELETE FROM database_rows WHERE id = ?1";

// Cells text that is not valid JSON counts as an empty object.
Json cells_or_empty(std::string_view text) {
  // With the last argument false the parser returns a discarded value instead of throwing. Valid
  // JSON that is not an object, such as [1], passes through unchanged.
  Json parsed = Json::parse(text, nullptr, false);
  return parsed.is_discarded() ? Json::object() : parsed;
}

// The replay's record of what an offline change started from; only an object is carried.
void add_base(Json& payload, const std::optional<std::string>& base) {
  if (!base) return;
  Json parsed = Json::parse(*base, nullptr, false);
  if (parsed.is_object()) payload["base"] = std::move(parsed);
}

// Gives the update something to merge into: a missing row or NULL cells come back as an empty
// object, so the merged cells are then just the changes.
Json stored_cells(Connection& connection, std::string_view row_id) {
  auto statement = connection.prepare(kSelectStoredCells);
  if (!statement) return Json::object();
  auto step = statement->bind(1, row_id).step();
  if (!step || *step != local_store::Step::row) return Json::object();
  const auto text = statement->optional_text(0);
  return text ? local_store::parse_json_column(*text) : Json::object();
}

// Top-level keys of `changes` replace the stored ones whole; a null is kept as a value.
void merge_top_level(Json& stored, const Json& changes) {
  if (!stored.is_object() || !changes.is_object()) return;
  // Stored {"a":1,"b":{"x":1}} with changes {"b":{"y":2},"c":null} becomes
  // {"a":1,"b":{"y":2},"c":null}: b loses x because nested objects are not merged.
  for (const auto& [key, value] : changes.items()) stored[key] = value;
}

std::expected<void, std::string> write_rows(Connection& connection, const std::string& database_id,
                                            const std::vector<ListedRow>& rows) {
  {
    // The clearing must come before the inserts: the listed rows are written with dirty = 0, so
    // clearing afterwards would delete them again.
    auto clear = connection.prepare(kClearCleanRows);
    if (!clear) return std::unexpected(clear.error());
    if (auto done = clear->bind(1, database_id).execute(); !done) return done;
  }
  // An empty listing is valid and leaves just the dirty rows of the database.
  if (rows.empty()) return {};
  auto insert = connection.prepare(kCacheRow);
  if (!insert) return std::unexpected(insert.error());
  // One prepared statement serves the whole list. SQLite refuses new bindings on a statement that
  // has been stepped and not reset, hence the reset at the top of each pass.
  for (const ListedRow& row : rows) {
    (void)insert->reset();  // cannot fail: the previous run succeeded
    insert->bind(1, row.id)
        .bind(2, database_id)
        .bind(3, row.cells)
        .bind(4, row.position)
        .bind(5, row.created_by)
        .bind(6, row.created_at)
        .bind(7, row.updated_at);
    if (auto done = insert->execute(); !done) return done;
  }
  return {};
}

}  // namespace

std::expected<void, std::string> cache_database_rows(DbPool& db, std::string database_id, std::string rows) {
  // The listing is read before a connection is taken, so text that cannot be read leaves the
  // cached rows as they were.
  const auto parsed = read_listed_rows(rows);
  if (!parsed) return std::unexpected(parsed.error());
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  return local_store::in_write_transaction(**connection,
                                           [&] { return write_rows(**connection, database_id, *parsed); });
}

std::expected<std::string, std::string> get_cached_database_rows(DbPool& db, std::string database_id) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  // Clean and dirty rows are returned together, in position order; the selected columns do not
  // include the dirty flag, so the caller cannot tell them apart.
  auto statement = (*connection)->prepare(kSelectRowsOfDatabase);
  if (!statement) return std::unexpected(statement.error());
  statement->bind(1, database_id);
  return write_row_list(*statement);
}

std::expected<std::string, std::string> create_row_locally(DbPool& db, std::string row_id, std::string database_id,
                                                           std::string cells, std::string created_by) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  Connection& sqlite = **connection;
  const std::string now = local_store::now_rfc3339();

  auto written = local_store::in_write_transaction(sqlite, [&]() -> std::expected<void, std::string> {
    // Read in the same transaction as the insert that uses it, since the new position depends on
    // the rows already there.
    const double position = next_position(sqlite, kMaxRowPosition, database_id);
    {
      auto insert = sqlite.prepare(kCreateRow);
      if (!insert) return std::unexpected(insert.error());
      insert->bind(1, row_id).bind(2, database_id).bind(3, cells).bind(4, position).bind(5, created_by).bind(6, now);
      if (auto done = insert->execute(); !done) return done;
    }
    // The entry carries the cells and the database id, with the row id passed beside it; position,
    // created_by and the timestamp stay in the local row.
    const Json payload = {{"cells", cells_or_empty(cells)}, {"database_id", database_id}};
    return local_store::append_queue_entry(sqlite, queue_kind::create_row, row_id,
                                           local_store::to_compact_json(payload));
  });
  if (!written) return std::unexpected(written.error());
  // Runs after the transaction has ended; `sqlite` is still valid because `connection` holds it
  // until the function returns.
  return load_row(sqlite, row_id);
}

std::expected<std::string, std::string> update_row_locally(DbPool& db, std::string database_id, std::string row_id,
                                                           std::string cells, std::optional<double> position,
                                                           std::optional<std::string> base) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  Connection& sqlite = **connection;
  const std::string now = local_store::now_rfc3339();

  auto written = local_store::in_write_transaction(sqlite, [&]() -> std::expected<void, std::string> {
    // Invalid cells text gives {} here: the stored cells keep their values, yet the row still
    // becomes dirty, gets a new updated_at and is queued.
    const Json changes = cells_or_empty(cells);
    Json merged = stored_cells(sqlite, row_id);
    merge_top_level(merged, changes);
    const std::string merged_text = local_store::to_compact_json(merged);
    {
      // This choice and the bind branch below must agree: ?3 is the timestamp in one statement and
      // the row id in the other.
      auto update = sqlite.prepare(position ? kUpdateRowWithPosition : kUpdateRowWithoutPosition);
      if (!update) return std::unexpected(update.error());
      if (position) {
        update->bind(1, merged_text).bind(2, *position).bind(3, now).bind(4, row_id);
      } else {
        update->bind(1, merged_text).bind(2, now).bind(3, row_id);
      }
      if (auto done = update->execute(); !done) return done;
    }
    Json payload = {{"cells", changes}, {"database_id", database_id}};
    // The key is left out when no position was given, so the entry itself shows whether the row
    // was moved.
    if (position) payload["position"] = *position;
    add_base(payload, base);
    // Queued even when no row matched: the replay decides what the service does with it.
    return local_store::append_queue_entry(sqlite, queue_kind::update_row, row_id,
                                           local_store::to_compact_json(payload));
  });
  if (!written) return std::unexpected(written.error());
  return load_row(sqlite, row_id);
}

std::expected<void, std::string> delete_row_locally(DbPool& db, std::string database_id, std::string row_id,
                                                    std::optional<std::string> base) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  Connection& sqlite = **connection;
  return local_store::in_write_transaction(sqlite, [&]() -> std::expected<void, std::string> {
    {
      // A DELETE that matches no row still succeeds, so the entry is queued for an unknown id too.
      // Once the row is gone there is no dirty flag to set, and the queue entry is the local
      // record of the deletion.
      auto remove = sqlite.prepare(kDeleteRow);
      if (!remove) return std::unexpected(remove.error());
      if (auto done = remove->bind(1, row_id).execute(); !done) return done;
    }
    Json payload = {{"database_id", database_id}};
    add_base(payload, base);
    return local_store::append_queue_entry(sqlite, queue_kind::delete_row, row_id,
                                           local_store::to_compact_json(payload));
  });
}

}  // namespace ombry::commands::databases
