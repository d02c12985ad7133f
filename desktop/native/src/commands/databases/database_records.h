// Record shapes of the database cache (databases with their properties and views, rows) and the
// reads that build them. The thread that holds the connection.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "local_store/records.h"
#include "local_store/sqlite.h"

namespace ombry::commands::databases {

using local_store::Connection;
using local_store::Json;
using local_store::Statement;

// Column lists of the reads below; the row mappers expect exactly these columns in this order.
inline constexpr std::string_view kSelectPropertyById =
    "SELECT id, database_id, name, type, config, position, created_at FROM database_properties "
    "WHERE id = ?1";
inline constexpr std::string_view kSelectViewById =
    "SELECT id, database_id, name, type, config, position, created_by, created_at, updated_at "
    "FROM database_views WHERE id = ?1";

// The JSON reader over an argument text. Also a number too large for a double ends as the
// reader's message instead of an exception.
std::expected<Json, std::string> parse_argument(std::string_view text);
std::expected<Json, std::string> parse_list_argument(std::string_view text);

// Row mappers for read_one / read_list: nullopt when a column is not of its record type.
std::optional<Json> property_row_to_json(const Statement& row);  // PropertyRecord
std::optional<Json> view_row_to_json(const Statement& row);      // ViewRecord
std::optional<Json> database_row_to_json(const Statement& row);  // RowRecord (dirty left out)

enum class DatabaseLookup { by_id, by_page };

// Reads DatabaseRecords. Its three statements are prepared once, so one loader serves many
// lookups on its connection; it must not outlive that connection.
class DatabaseLoader {
 public:
  static std::expected<DatabaseLoader, std::string> prepare(Connection& connection,
                                                            DatabaseLookup lookup);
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
double next_position(Connection& connection, std::string_view max_position_sql,
                     std::string_view database_id);

}  // namespace ombry::commands::databases
