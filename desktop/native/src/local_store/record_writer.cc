// Direct compact JSON writing of records. Any thread.
#include "local_store/record_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "dispatch/json_text.h"

namespace ombry::local_store {

// Appends JSON tokens directly to the caller's string, with one flag deciding whether a key needs
// a comma before it. Opening an object sets the flag, while a key or a closing brace clears it, so
// after a nested object the outer one continues with a comma. The column writers check the stored
// type before they append a value, and on false the caller has to discard the partly written
// record.
void RecordWriter::key(std::string_view name) {
  if (!first_) out_.push_back(',');
  first_ = false;
  out_.push_back('"');
  out_ += name;
  out_ += "\":";
}

void RecordWriter::string(std::string_view text) { append_json_string(out_, text); }

void RecordWriter::real(double value) {
  // Whole numbers below 1e15 print as digits and ".0", as the serialiser writes them.
  if (value == std::trunc(value) && std::fabs(value) < 1e15 && !(value == 0 && std::signbit(value))) {
    // Below 1e15 there are at most 15 digits and a sign, so the conversion always fits.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value)).ptr;
    out_.append(buffer, end);
    out_ += ".0";
    return;
  }
  // Fractions, large values and negative zero go through the serialiser, as do NaN and infinities,
  // which it writes as null.
  out_ += Json(value).dump();
}

bool RecordWriter::text_column(const Statement& row, int column) {
  if (row.column_type(column) != SQLITE_TEXT) return false;
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(row.raw(), column));
  if (!data) return false;
  string(std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(row.raw(), column))));
  return true;
}

bool RecordWriter::optional_text_column(const Statement& row, int column) {
  if (row.column_type(column) == SQLITE_NULL) {
    null();
    return true;
  }
  return text_column(row, column);
}

bool RecordWriter::real_column(const Statement& row, int column) {
  const auto value = row.real(column);
  if (!value) return false;
  real(*value);
  return true;
}

bool RecordWriter::json_column(const Statement& row, int column) {
  const int type = row.column_type(column);
  if (type == SQLITE_NULL) {
    out_ += "{}";
    return true;
  }
  if (type != SQLITE_TEXT) return false;
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(row.raw(), column));
  if (!data) return false;
  const std::string_view text(data, static_cast<std::size_t>(sqlite3_column_bytes(row.raw(), column)));
  // With exceptions turned off, invalid text comes back as a discarded value.
  const Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded()) {
    out_ += "{}";
  } else {
    json(parsed);
  }
  return true;
}

}  // namespace ombry::local_store
