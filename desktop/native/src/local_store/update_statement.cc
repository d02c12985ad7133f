// Dynamic UPDATE statements. The thread that holds the connection.
#include "local_store/update_statement.h"

namespace ombry::local_store {

// Collects assignments in call order; sql() writes them out and run() binds their values by
// walking the same list. Both must agree on which entries have a placeholder: one holding
// std::monostate gets none and uses up no index.
UpdateStatement& UpdateStatement::set(std::string_view column, std::string value) {
  assignments_.push_back({column, std::move(value)});
  return *this;
}

UpdateStatement& UpdateStatement::set(std::string_view column, double value) {
  assignments_.push_back({column, value});
  return *this;
}

UpdateStatement& UpdateStatement::set_literal(std::string_view assignment) {
  assignments_.push_back({assignment, std::monostate{}});
  return *this;
}

// With nothing added the SET list is empty, which SQLite refuses to prepare; empty() tells
// beforehand.
std::string UpdateStatement::sql() const {
  std::string text = "UPDATE ";
  text += table_;
  text += " SET ";
  for (std::size_t i = 0; i < assignments_.size(); ++i) {
    if (i > 0) text += ", ";
    text += assignments_[i].text;
    if (!std::holds_alternative<std::monostate>(assignments_[i].value)) text += " = ?";
  }
  text += " WHERE id = ?";
  return text;
}

std::expected<void, std::string> UpdateStatement::run(Connection& connection, std::string_view id) const {
  auto update = connection.prepare(sql());
  if (!update) return std::unexpected(update.error());
  int index = 1;
  for (const auto& assignment : assignments_) {
    if (const auto* text = std::get_if<std::string>(&assignment.value)) update->bind(index++, *text);
    if (const auto* number = std::get_if<double>(&assignment.value)) update->bind(index++, *number);
  }
  // After title as text and the literal "dirty = 1", index is 2 here, the place of the id.
  update->bind(index, id);
  return update->execute();
}

}  // namespace ombry::local_store
