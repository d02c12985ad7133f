// One transaction around a command's write statements. The thread that holds the connection.
//
// Statements inside it keep the semantics of running alone: a failed statement aborts only
// itself, and what ran before stays, because the transaction is committed at the end whatever
// happened. After errors that make SQLite roll back by itself (disk full, I/O, out of memory),
// nothing of the command stays and commit() reports the failure.
#pragma once

#include <expected>
#include <string>

#include "local_store/sqlite.h"

namespace ombry::local_store {

class WriteTransaction {
 public:
  // BEGIN IMMEDIATE; waits for the write lock through the busy time-out.
  static std::expected<WriteTransaction, std::string> begin(Connection& connection);
  WriteTransaction(WriteTransaction&& other) noexcept : connection_(other.connection_) { other.connection_ = nullptr; }
  WriteTransaction& operator=(WriteTransaction&&) = delete;
  ~WriteTransaction();

  // COMMIT. Fails when SQLite already rolled the transaction back or the commit fails.
  std::expected<void, std::string> commit();

 private:
  explicit WriteTransaction(Connection& connection) : connection_(&connection) {}
  Connection* connection_;
};

// Runs `body` (returning std::expected<T, std::string>) inside one write transaction and commits
// whatever it returned. When SQLite rolled back by itself, the body's error (or the commit's)
// is the result.
template <typename Body>
auto in_write_transaction(Connection& connection, Body&& body) -> decltype(body()) {
  auto transaction = WriteTransaction::begin(connection);
  if (!transaction) return std::unexpected(transaction.error());
  auto result = body();
  auto committed = transaction->commit();
  if (!committed && result) return std::unexpected(committed.error());
  return result;
}

}  // namespace ombry::local_store
