// An UPDATE of one record by id whose SET list depends on what an edit carries. The thread that
// holds the connection.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "local_store/sqlite.h"

namespace ombry::local_store {

// UPDATE <table> SET <assignments, in the order added> WHERE id = ?. Table and column names are
// written into the SQL text: only the code's own constants may be passed, never outside input;
// values are bound. A column set twice takes the later value, as SQLite does.
class UpdateStatement {
 public:
  explicit UpdateStatement(std::string_view table) : table_(table) {}

  UpdateStatement& set(std::string_view column, std::string value);
  UpdateStatement& set(std::string_view column, double value);
  // An assignment with no bound value, such as "dirty = 1" or "parent_id = NULL".
  UpdateStatement& set_literal(std::string_view assignment);

  bool empty() const { return assignments_.empty(); }
  std::string sql() const;
  std::expected<void, std::string> run(Connection& connection, std::string_view id) const;

 private:
  struct Assignment {
    std::string_view text;  // "title = ?", "dirty = 1"
    std::variant<std::monostate, std::string, double> value;
  };
  std::string_view table_;
  std::vector<Assignment> assignments_;
};

}  // namespace ombry::local_store
