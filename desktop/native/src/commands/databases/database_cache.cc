// Database records cache: one database object in, DatabaseRecords out. Command thread.
#include "commands/databases/database_cache.h"

#include "commands/databases/database_records.h"
#include "local_store/write_transaction.h"

namespace ombry::commands::databases {
namespace {

using local_store::member_json_text;

// An update in place, never a delete and insert: the cascade would take the cached rows with it.
constexpr std::string_view kUpsertDatabase =
    "INSERT INTO databases (id, workspace_id, page_id, title, created_by, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(id) DO UPDATE SET "
    "workspace_id = excluded.workspace_id, page_id = excluded.page_id, title = excluded.title, "
    "created_by = excluded.created_by, created_at = excluded.created_at, "
    "updated_at = excluded.updated_at, cached_at = datetime('now')";
constexpr std::string_view kSelectWorkspaceDatabaseIds = "SELECT id FROM databases WHERE workspace_id = ?1";

// list_member returns a reference, so its empty result has to be an object that outlives the call.
const Json kNoElements = Json::array();

// The members that list properties and views: absent or not an array is an empty list.
const Json& list_member(const Json& database, std::string_view key) {
  if (!database.is_object()) return kNoElements;
  const auto it = database.find(key);
  return it != database.end() && it->is_array() ? *it : kNoElements;
}

// An element for which member_json_text gives nothing is stored with an empty object as its
// config.
std::string config_text(const Json& element) {
  auto text = member_json_text(element, "config");
  return text ? std::move(*text) : std::string("{}");
}

// For statements whose single parameter is the database id, such as the deletes of the child
// tables.
std::expected<void, std::string> run(Connection& connection, std::string_view sql, std::string_view database_id) {
  auto statement = connection.prepare(sql);
  if (!statement) return std::unexpected(statement.error());
  return statement->bind(1, database_id).execute();
}

// Writes the database row first, then empties and refills each child table. It makes several
// writes and returns at the first failure, so it has to run inside the caller's write transaction.
std::expected<void, std::string> write_database(Connection& connection, const Json& database) {
  // A missing id, or one that is not a string, becomes the empty string. The same id is used for
  // the row, the deletes and the children.
  const std::string id(text_member(database, "id"));
  {
    auto upsert = connection.prepare(kUpsertDatabase);
    if (!upsert) return std::unexpected(upsert.error());
    upsert->bind(1, id)
        .bind(2, text_member(database, "workspace_id"))
        .bind(3, text_member(database, "page_id"))
        .bind(4, text_member(database, "title"))
        .bind(5, text_member(database, "created_by"))
        .bind(6, text_member(database, "created_at"))
        .bind(7, text_member(database, "updated_at"));
    if (auto done = upsert->execute(); !done) return done;
  }

  for (const ChildTable* table : kChildTables) {
    // Runs even when the new list is empty. With three stored properties and two incoming ones the
    // table ends with two, and with none incoming it ends empty.
    if (auto cleared = run(connection, table->delete_of_database, id); !cleared) return cleared;
    const Json& children = list_member(database, table->record_key);
    // The old children are already deleted, so an empty list needs no insert statement.
    if (children.empty()) continue;
    auto insert = connection.prepare(table->insert);
    if (!insert) return std::unexpected(insert.error());
    for (const Json& child : children) {
      (void)insert->reset();  // cannot fail: the previous run succeeded
      // The id of the database being written is passed along, so a database_id inside the child
      // itself is not used.
      bind_child(*insert, *table, child, id, config_text(child));
      if (auto done = insert->execute(); !done) return done;
    }
  }
  return {};
}

// The lookup kind decides whether the value is compared with the database id or the page id; the
// rest is the same for both commands.
std::expected<std::string, std::string> get_one(DbPool& db, DatabaseLookup lookup, const std::string& value) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  return load_database(**connection, lookup, value);
}

}  // namespace

std::expected<void, std::string> cache_database(DbPool& db, std::string database) {
  // Malformed text is refused before a connection is taken from the pool.
  const auto parsed = parse_argument(database);
  if (!parsed) return std::unexpected(parsed.error());
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  // One transaction covers the database row and both kinds of children, so other connections do
  // not see a database whose lists are cleared but not yet refilled.
  return local_store::in_write_transaction(**connection, [&] { return write_database(**connection, *parsed); });
}

std::expected<std::string, std::string> get_cached_database(DbPool& db, std::string database_id) {
  return get_one(db, DatabaseLookup::by_id, database_id);
}

std::expected<std::string, std::string> get_cached_database_by_page(DbPool& db, std::string page_id) {
  return get_one(db, DatabaseLookup::by_page, page_id);
}

std::expected<std::string, std::string> get_cached_databases(DbPool& db, std::string workspace_id) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  Connection& sqlite = **connection;

  // The ids are collected first, and the block below ends the select before the loader runs its
  // own statements.
  std::vector<std::string> ids;
  {
    auto select = sqlite.prepare(kSelectWorkspaceDatabaseIds);
    if (!select) return std::unexpected(select.error());
    select->bind(1, workspace_id);
    for (;;) {
      auto step = select->step();
      if (!step || *step == local_store::Step::done) break;
      // A row whose id gives no text is passed over.
      if (auto id = select->text(0)) ids.push_back(std::move(*id));
    }
  }

  // One loader serves all ids. Ten databases need three prepared statements this way, where
  // load_database for each would prepare thirty.
  auto loader = DatabaseLoader::prepare(sqlite, DatabaseLookup::by_id);
  if (!loader) return std::unexpected(loader.error());
  Json records = Json::array();
  for (const std::string& id : ids) {
    auto record = loader->load(id);
    // One database that cannot be loaded fails the whole answer; no shortened list is returned.
    if (!record) return std::unexpected(record.error());
    records.push_back(std::move(*record));
  }
  return local_store::to_compact_json(records);
}

}  // namespace ombry::commands::databases
