// Write transaction committed at the end, failures included. Connection-owning thread.
#include "local_store/write_transaction.h"

namespace ombry::local_store {

std::expected<WriteTransaction, std::string> WriteTransaction::begin(Connection& connection) {
  if (auto begun = connection.execute_batch("BEGIN IMMEDIATE"); !begun) {
    return std::unexpected(begun.error());
  }
  return WriteTransaction(connection);
}

WriteTransaction::~WriteTransaction() {
  if (connection_ && connection_->in_transaction()) (void)connection_->execute_batch("COMMIT");
}

std::expected<void, std::string> WriteTransaction::commit() {
  Connection* connection = connection_;
  connection_ = nullptr;
  if (!connection->in_transaction()) {
    return std::unexpected(std::string("the transaction was rolled back: ") + connection->last_error());
  }
  if (auto done = connection->execute_batch("COMMIT"); !done) {
    // Leave the connection usable for the next command.
    (void)connection->execute_batch("ROLLBACK");
    return std::unexpected(done.error());
  }
  return {};
}

}  // namespace ombry::local_store
