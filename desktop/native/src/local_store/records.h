// Rules shared by the local commands: reading argument records, writing records as compact JSON,
// single and list reads. Pure helpers; any thread.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "local_store/sqlite.h"

namespace ombry::local_store {

using Json = nlohmann::json;

inline constexpr const char* kNoRowsMessage = "Query returned no rows";

// --- Arguments -----------------------------------------------------------------------------

// Parses JSON text; the error names line and column.
std::expected<Json, std::string> parse_json_text(std::string_view text);
// Parses a list argument: anything but a JSON array is a failure.
std::expected<Json, std::string> parse_json_array(std::string_view text);

// Members of a record argument by kind. A record that is not an object has no members.
std::string member_text(const Json& record, std::string_view key, std::string_view fallback = "");
std::optional<std::string> member_optional_text(const Json& record, std::string_view key);
double member_number(const Json& record, std::string_view key);
bool member_bool(const Json& record, std::string_view key);
// Compact JSON text of a member of any kind (null gives "null"); absent gives nullopt.
std::optional<std::string> member_json_text(const Json& record, std::string_view key);

// --- Records -------------------------------------------------------------------------------

// Compact JSON, keys in ascending byte order, 3.0 for a double 3, null for non-finite numbers.
std::string to_compact_json(const Json& value);

// Parsed JSON column: NULL or invalid text gives {}.
Json parse_json_column(const std::optional<std::string>& text);

// Typed column reads for record writers; nullopt when the stored value is not of the kind, which
// makes list reads skip the row.
std::optional<Json> column_text(const Statement& row, int column);
std::optional<Json> column_optional_text(const Statement& row, int column);
std::optional<Json> column_real(const Statement& row, int column);
std::optional<Json> column_json(const Statement& row, int column);

// A row-to-record writer returns nullopt when a column cannot be read.
template <typename RowToJson>
std::expected<std::string, std::string> read_one(Statement& statement, RowToJson&& to_json) {
  auto step = statement.step();
  if (!step) return std::unexpected(step.error());
  if (*step == Step::done) return std::unexpected(std::string(kNoRowsMessage));
  auto record = to_json(statement);
  if (!record) return std::unexpected(std::string("Invalid column type"));
  return to_compact_json(*record);
}

// Every readable row; stops quietly at a stepping failure.
template <typename RowToJson>
Json read_list(Statement& statement, RowToJson&& to_json) {
  Json list = Json::array();
  for (;;) {
    auto step = statement.step();
    if (!step || *step == Step::done) break;
    if (auto record = to_json(statement)) list.push_back(std::move(*record));
  }
  return list;
}

}  // namespace ombry::local_store
