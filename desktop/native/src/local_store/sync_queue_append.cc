// Queue entries of local edits. Connection-owning thread.
#include "local_store/sync_queue_append.h"

namespace ombry::local_store {

// Inserts one row per call, splicing the kind into the SQL as literals and binding the id and
// payload, so quotes inside those two cannot end a literal.
std::expected<void, std::string> append_queue_entry(Connection& connection, QueueKind kind, std::string_view entity_id,
                                                    std::string_view payload) {
  const std::string sql = "INSERT INTO sync_queue (operation, entity_type, entity_id, payload) VALUES ('" +
                          std::string(kind.operation) + "', '" + std::string(kind.entity_type) + "', ?1, ?2)";
  auto statement = connection.prepare(sql);
  if (!statement) return std::unexpected(statement.error());
  // Chaining needs no checks in between, as execute() reports a failed bind.
  return statement->bind(1, entity_id).bind(2, payload).execute();
}

}  // namespace ombry::local_store
