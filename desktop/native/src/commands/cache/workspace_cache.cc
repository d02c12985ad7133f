// The cached workspaces. Command thread.
#include "commands/cache/workspace_cache.h"

#include "local_store/records.h"
#include "local_store/write_transaction.h"

namespace ombry::commands::cache {
namespace {

using namespace local_store;

// Stores workspaces by id and reads them back singly or as a list. JSON text is parsed, its
// members are bound in column order by upsert_workspace, and workspace_row_to_json later rebuilds
// an object from the same seven columns. REPLACE deletes a row with the same key and inserts the
// new one. The two selects and the key table in workspace_row_to_json must keep one column order,
// since values are matched by position.
constexpr const char* kUpsertWorkspaceSql =
    "INSERT OR REPLACE INTO workspaces (id, name, slug, owner_id, role, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char* kReadWorkspaceSql =
    "SELECT id, name, slug, owner_id, role, created_at, updated_at FROM workspaces WHERE id = ?1";
constexpr const char* kReadWorkspacesSql =
    "SELECT id, name, slug, owner_id, role, created_at, updated_at FROM workspaces ORDER BY name ASC";

// Runs a statement prepared from kUpsertWorkspaceSql for one workspace object and resets it.
std::expected<void, std::string> upsert_workspace(Statement& upsert, const Json& workspace) {
  // Parameter numbers follow the column list of the SQL text; a new column needs a change in both
  // places.
  upsert.bind(1, member_text(workspace, "id"))
      .bind(2, member_text(workspace, "name"))
      .bind(3, member_text(workspace, "slug"))
      .bind(4, member_text(workspace, "owner_id"))
      .bind(5, member_text(workspace, "role"))
      .bind(6, member_text(workspace, "created_at"))
      .bind(7, member_text(workspace, "updated_at"));
  // The outcome is kept before the reset, so the caller gets the result of the insert itself. The
  // reset lets cache_workspaces bind the next element to the same statement.
  auto done = upsert.execute();
  (void)upsert.reset();
  return done;
}

// Returns nullopt as soon as one column has no text, so no partial workspace is handed out.
std::optional<Json> workspace_row_to_json(const Statement& row) {
  // Columns in select order, keys in the order written.
  static constexpr const char* kKeys[] = {"id", "name", "slug", "owner_id", "role", "created_at", "updated_at"};
  Json record = Json::object();
  // The bound 7 is the length of kKeys and the number of selected columns; all three have to
  // change together.
  for (int column = 0; column < 7; ++column) {
    auto value = column_text(row, column);
    if (!value) return std::nullopt;
    record[kKeys[column]] = std::move(*value);
  }
  return record;
}

}  // namespace

std::expected<void, std::string> cache_workspace(DbPool& db, std::string workspace) {
  const auto parsed = parse_json_text(workspace);
  if (!parsed) return std::unexpected(parsed.error());
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto upsert = (*connection)->prepare(kUpsertWorkspaceSql);
  if (!upsert) return std::unexpected(upsert.error());
  // One statement needs no explicit transaction, because SQLite runs it in one of its own.
  return upsert_workspace(*upsert, *parsed);
}

// Workspaces that are stored but absent from the array stay, and an empty array succeeds without a
// change.
std::expected<void, std::string> cache_workspaces(DbPool& db, std::string workspaces) {
  const auto parsed = parse_json_array(workspaces);
  if (!parsed) return std::unexpected(parsed.error());
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  return in_write_transaction(**connection, [&]() -> std::expected<void, std::string> {
    // Prepared once and reused for the whole array, inside the transaction that covers all its
    // elements.
    auto upsert = (*connection)->prepare(kUpsertWorkspaceSql);
    if (!upsert) return std::unexpected(upsert.error());
    for (const Json& workspace : *parsed) {
      // The first failing element ends the loop, and its error becomes the result of the
      // transaction body.
      if (auto done = upsert_workspace(*upsert, workspace); !done) return done;
    }
    return {};
  });
}

std::expected<std::string, std::string> get_cached_workspace(DbPool& db, std::string workspace_id) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto read = (*connection)->prepare(kReadWorkspaceSql);
  if (!read) return std::unexpected(read.error());
  read->bind(1, workspace_id);
  return read_one(*read, workspace_row_to_json);
}

std::expected<std::string, std::string> get_cached_workspaces(DbPool& db) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto read = (*connection)->prepare(kReadWorkspacesSql);
  if (!read) return std::unexpected(read.error());
  return to_compact_json(read_list(*read, workspace_row_to_json));
}

}  // namespace ombry::commands::cache
