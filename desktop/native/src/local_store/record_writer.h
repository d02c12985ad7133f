// Writes records straight to compact JSON text, for list reads where building a JSON tree per row
// would cost more than the query. Output is byte for byte what to_compact_json writes for the same
// values; the caller writes keys in ascending byte order. Any thread.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "local_store/records.h"
#include "local_store/sqlite.h"

namespace ombry::local_store {

class RecordWriter {
 public:
  explicit RecordWriter(std::string& out) : out_(out) {}

  void begin_object() {
    out_.push_back('{');
    first_ = true;
  }
  void end_object() {
    out_.push_back('}');
    first_ = false;
  }
  void key(std::string_view name);  // a plain key known to need no escaping
  void string(std::string_view text);
  void null() { out_ += "null"; }
  void real(double value);
  void boolean(bool value) { out_ += value ? "true" : "false"; }
  void json(const Json& value) { out_ += to_compact_json(value); }

  // Column readers: false when the stored value is not of the kind (the row is then left out).
  bool text_column(const Statement& row, int column);
  bool optional_text_column(const Statement& row, int column);
  bool real_column(const Statement& row, int column);
  // JSON text parsed and written compact with sorted keys; NULL or invalid text gives {}.
  bool json_column(const Statement& row, int column);

 private:
  std::string& out_;
  bool first_ = true;
};

// Writes one record of the current row; false when a column cannot be read.
template <typename WriteRow>
std::expected<std::string, std::string> read_one_text(Statement& statement, WriteRow&& write_row) {
  auto step = statement.step();
  if (!step) return std::unexpected(step.error());
  if (*step == Step::done) return std::unexpected(std::string(kNoRowsMessage));
  std::string out;
  RecordWriter writer(out);
  if (!write_row(writer, statement)) return std::unexpected(std::string("Invalid column type"));
  return out;
}

// A JSON array of every readable row; stops quietly at a stepping failure.
template <typename WriteRow>
std::string read_list_text(Statement& statement, WriteRow&& write_row) {
  std::string out = "[";
  for (;;) {
    auto step = statement.step();
    if (!step || *step == Step::done) break;
    const std::size_t mark = out.size();
    if (mark > 1) out.push_back(',');
    RecordWriter writer(out);
    if (!write_row(writer, statement)) out.resize(mark);  // an unreadable row leaves nothing
  }
  out.push_back(']');
  return out;
}

}  // namespace ombry::local_store
