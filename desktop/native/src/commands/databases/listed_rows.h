// Reads the row list argument of cache_database_rows into the fields it stores, in one pass and
// without keeping a JSON tree of the whole list. Any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ombry::commands::databases {

// One element of the list, read by the kinds of the record rules: texts (else empty), a number
// (else 0) and `cells` as compact JSON text ({} when absent). Other members are ignored.
struct ListedRow {
  std::string id;
  std::string cells = "{}";
  double position = 0;
  std::string created_by;
  std::string created_at;
  std::string updated_at;
};

// Fails with the JSON reader's message when `text` is not valid JSON or not an array.
std::expected<std::vector<ListedRow>, std::string> read_listed_rows(std::string_view text);

}  // namespace ombry::commands::databases
