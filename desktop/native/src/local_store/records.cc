// Shared record and argument rules of the local commands. Any thread.
#include "local_store/records.h"

namespace ombry::local_store {
namespace {

// Turns JSON text, record members and SQLite columns into values under fixed fallback rules. The
// member readers share one lookup that gives nullptr for a missing key or a record that is not an
// object, so a wrong type and an absent member end in the same default. The column readers use
// nullopt for a value of the wrong type and keep SQL NULL apart from it.
const Json* member(const Json& record, std::string_view key) {
  if (!record.is_object()) return nullptr;
  const auto it = record.find(key);
  return it == record.end() ? nullptr : &*it;
}

}  // namespace

std::expected<Json, std::string> parse_json_text(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& error) {  // parse errors, and numbers too large for a double
    return std::unexpected(std::string(error.what()));
  }
}

std::expected<Json, std::string> parse_json_array(std::string_view text) {
  auto value = parse_json_text(text);
  if (!value) return value;
  if (!value->is_array()) {
    // Point at the end of the value, as the parser does for its own errors.
    std::size_t line = 1, column = 0;
    // Trailing whitespace is left out, so the position is that of the last character of the value.
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    for (std::size_t i = 0; end != std::string_view::npos && i <= end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    return std::unexpected("invalid type: " + std::string(value->type_name()) + ", expected a sequence at line " +
                           std::to_string(line) + " column " + std::to_string(column));
  }
  return value;
}

std::string member_text(const Json& record, std::string_view key, std::string_view fallback) {
  const Json* value = member(record, key);
  return value && value->is_string() ? value->get<std::string>() : std::string(fallback);
}

std::optional<std::string> member_optional_text(const Json& record, std::string_view key) {
  const Json* value = member(record, key);
  if (value && value->is_string()) return value->get<std::string>();
  return std::nullopt;
}

double member_number(const Json& record, std::string_view key) {
  const Json* value = member(record, key);
  // Integers count as numbers too and are converted to double; a number inside a string gives 0.
  return value && value->is_number() ? value->get<double>() : 0.0;
}

bool member_bool(const Json& record, std::string_view key) {
  const Json* value = member(record, key);
  return value && value->is_boolean() ? value->get<bool>() : false;
}

std::optional<std::string> member_json_text(const Json& record, std::string_view key) {
  const Json* value = member(record, key);
  // Only absence gives nullopt. A member that is present but null becomes the text "null".
  if (!value) return std::nullopt;
  return to_compact_json(*value);
}

std::string to_compact_json(const Json& value) {
  // Text read from SQLite may hold invalid UTF-8; replace it rather than fail the whole record.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json parse_json_column(const std::optional<std::string>& text) {
  if (!text) return Json::object();
  Json parsed = Json::parse(*text, nullptr, false);
  return parsed.is_discarded() ? Json::object() : parsed;
}

std::optional<Json> column_text(const Statement& row, int column) {
  auto value = row.text(column);
  if (!value) return std::nullopt;
  return Json(std::move(*value));
}

std::optional<Json> column_optional_text(const Statement& row, int column) {
  auto value = row.optional_text(column);
  if (!value) return std::nullopt;
  // The outer optional has already passed the type check, so an empty inner one means SQL NULL and
  // becomes JSON null.
  return *value ? Json(std::move(**value)) : Json(nullptr);
}

std::optional<Json> column_real(const Statement& row, int column) {
  auto value = row.real(column);
  if (!value) return std::nullopt;
  return Json(*value);
}

std::optional<Json> column_json(const Statement& row, int column) {
  // NULL and malformed text both end as {}, while a stored number or blob gives nullopt.
  auto value = row.optional_text(column);
  if (!value) return std::nullopt;
  return parse_json_column(*value);
}

}  // namespace ombry::local_store
