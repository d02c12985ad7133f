// Record shapes of the database cache (databases with their properties and views, rows) and the
// reads that build them. The thread that holds the connection.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "local_store/records.h"
#include "local_store/sqlite.h"
#include "local_store/sync_queue_append.h"

namespace ombry::commands::databases {

using local_store::Connection;
using local_store::Json;
using local_store::Statement;

// How a column becomes a record member: a string, a number, or JSON text parsed.
enum class ColumnKind { text, real, json };
struct Column {
  const char* key;
  ColumnKind kind;
};

// A database's properties and views are records of one kind: each is described once here, and
// read, cached and edited by the same code. Columns stand in the order of the SQL texts' column
// lists; the SQL texts are the code's own, never built from input.
struct ChildTable {
  std::span<const Column> columns;
  std::string_view select_by_id;        // WHERE id = ?1
  std::string_view select_of_database;  // WHERE database_id = ?1, in position order
  std::string_view insert;              // every column, ?1 to ?N
  std::string_view delete_by_id;        // WHERE id = ?1
  std::string_view delete_of_database;  // WHERE database_id = ?1
  std::string_view max_position;        // of one database, bound with its id
  std::string_view update_table;        // for UpdateStatement
  std::string_view record_key;          // the member of a DatabaseRecord that lists them
  std::string_view id_key;              // names the record in an update's queue entry
  bool type_changes;                    // a local update may set the type
  bool stamps_updates;                  // a local update sets updated_at
  local_store::QueueKind create;
  local_store::QueueKind update;
  local_store::QueueKind remove;
};

inline constexpr Column kPropertyColumns[] = {{"id", ColumnKind::text},        {"database_id", ColumnKind::text},
                                              {"name", ColumnKind::text},      {"type", ColumnKind::text},
                                              {"config", ColumnKind::json},    {"position", ColumnKind::real},
                                              {"created_at", ColumnKind::text}};
inline constexpr Column kViewColumns[] = {
    {"id", ColumnKind::text},         {"database_id", ColumnKind::text}, {"name", ColumnKind::text},
    {"type", ColumnKind::text},       {"config", ColumnKind::json},      {"position", ColumnKind::real},
    {"created_by", ColumnKind::text}, {"created_at", ColumnKind::text},  {"updated_at", ColumnKind::text}};

inline constexpr ChildTable kProperties{
    .columns = kPropertyColumns,
    .select_by_id =
        "SELECT id, database_id, name, type, config, position, created_at FROM database_properties "
        "WHERE id = ?1",
    .select_of_database =
        "SELECT id, database_id, name, type, config, position, created_at FROM "
        "database_properties WHERE database_id = ?1 ORDER BY position ASC",
    .insert =
        "INSERT INTO database_properties (id, database_id, name, type, config, position, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
    .delete_by_id = "DELETE FROM database_properties WHERE id = ?1",
    .delete_of_database = "DELETE FROM database_properties WHERE database_id = ?1",
    .max_position = "SELECT COALESCE(MAX(position), 0) FROM database_properties WHERE database_id = ?1",
    .update_table = "database_properties",
    .record_key = "properties",
    .id_key = "property_id",
    .type_changes = true,
    .stamps_updates = false,
    .create = local_store::queue_kind::create_property,
    .update = local_store::queue_kind::update_property,
    .remove = local_store::queue_kind::delete_property,
};

inline constexpr ChildTable kViews{
    .columns = kViewColumns,
    .select_by_id =
        "SELECT id, database_id, name, type, config, position, created_by, created_at, updated_at "
        "FROM database_views WHERE id = ?1",
    .select_of_database =
        "SELECT id, database_id, name, type, config, position, created_by, created_at, "
        "updated_at FROM database_views WHERE database_id = ?1 ORDER BY position ASC",
    .insert =
        "INSERT INTO database_views (id, database_id, name, type, config, position, created_by, "
        "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
    .delete_by_id = "DELETE FROM database_views WHERE id = ?1",
    .delete_of_database = "DELETE FROM database_views WHERE database_id = ?1",
    .max_position = "SELECT COALESCE(MAX(position), 0) FROM database_views WHERE database_id = ?1",
    .update_table = "database_views",
    .record_key = "views",
    .id_key = "view_id",
    .type_changes = false,
    .stamps_updates = true,
    .create = local_store::queue_kind::create_view,
    .update = local_store::queue_kind::update_view,
    .remove = local_store::queue_kind::delete_view,
};

inline constexpr const ChildTable* kChildTables[] = {&kProperties, &kViews};

// The JSON reader over an argument text. Also a number too large for a double ends as the
// reader's message instead of an exception.
std::expected<Json, std::string> parse_argument(std::string_view text);
std::expected<Json, std::string> parse_list_argument(std::string_view text);

// Row mappers for read_one / read_list: nullopt when a column is not of its record type.
std::optional<Json> child_row_to_json(const ChildTable& table, const Statement& row);  // Property-/ViewRecord
std::optional<Json> database_row_to_json(const Statement& row);                        // RowRecord (dirty left out)

// Binds the columns of `table`'s insert from `record`: database_id from the argument, JSON
// columns from `config_text`, the others from the record's members of their name (absent: "" or 0).
void bind_child(Statement& insert, const ChildTable& table, const Json& record, std::string_view database_id,
                std::string_view config_text);

enum class DatabaseLookup { by_id, by_page };

// Reads DatabaseRecords. Its three statements are prepared once, so one loader serves many
// lookups on its connection; it must not outlive that connection.
class DatabaseLoader {
 public:
  static std::expected<DatabaseLoader, std::string> prepare(Connection& connection, DatabaseLookup lookup);
  // "Query returned no rows" when nothing matches; the first match when several do.
  std::expected<Json, std::string> load(std::string_view value);

 private:
  DatabaseLoader(Statement database, Statement properties, Statement views)
      : database_(std::move(database)), properties_(std::move(properties)), views_(std::move(views)) {}
  Statement database_;
  Statement properties_;
  Statement views_;
};

// JSON text of one DatabaseRecord.
std::expected<std::string, std::string> load_database(Connection& connection, DatabaseLookup lookup,
                                                      std::string_view value);
// JSON text of the RowRecords of a list query over the row columns (id, database_id, cells,
// position, created_by, created_at, updated_at), written straight from the columns: the same text
// as read_list with database_row_to_json, without building a JSON tree per row.
std::string write_row_list(Statement& statement);

// JSON text of the RowRecord of row_id; "Query returned no rows" when it is not cached.
std::expected<std::string, std::string> load_row(Connection& connection, std::string_view row_id);

// A text member of an argument record without copying it: the string, or the empty text when
// the member is absent or not a string. Valid while `record` lives.
std::string_view text_member(const Json& record, std::string_view key);

// The position of a new local entry: the largest position among the database's entries of one
// table (max_position_sql, bound with database_id) plus 1; 1 when that query fails.
double next_position(Connection& connection, std::string_view max_position_sql, std::string_view database_id);

}  // namespace ombry::commands::databases
