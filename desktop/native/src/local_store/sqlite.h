// RAII wrappers over sqlite3 connections and statements. A Connection and its Statements belong to
// one thread at a time.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ombry::local_store {

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

class Statement;

class Connection {
 public:
  // Read-write, create, URI names, no per-connection mutex, extended result codes, 5 s busy
  // time-out, foreign keys on.
  static std::expected<Connection, std::string> open(const std::filesystem::path& file);

  // Runs a batch of statements; SQLite's message on failure.
  std::expected<void, std::string> execute_batch(const char* sql);
  std::expected<Statement, std::string> prepare(std::string_view sql);

  // SQLite's message for the last failure on this connection.
  std::string last_error() const;
  bool in_transaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }
  sqlite3* raw() const { return db_.get(); }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  std::unique_ptr<sqlite3, ConnectionCloser> db_;
};

enum class Step { row, done };

class Statement {
 public:
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, double value);
  Statement& bind(int index, std::nullptr_t);
  Statement& bind(int index, const std::optional<std::string>& text);
  // Text, or NULL when absent.
  Statement& bind_optional(int index, std::optional<std::string_view> text) {
    return text ? bind(index, *text) : bind(index, nullptr);
  }

  // The first binding error, if any, is reported by the next step/execute.
  std::expected<Step, std::string> step();
  // Steps to completion; SQLite's message on failure.
  std::expected<void, std::string> execute();
  std::expected<void, std::string> reset();

  int column_type(int column) const { return sqlite3_column_type(stmt_.get(), column); }
  // Typed reads of the current row; each fails when the stored value is not of that type (a REAL
  // read accepts integers).
  std::optional<std::string> text(int column) const;
  std::optional<std::optional<std::string>> optional_text(int column) const;
  std::optional<double> real(int column) const;
  std::optional<std::int64_t> integer(int column) const;

  sqlite3_stmt* raw() const { return stmt_.get(); }

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, StatementFinalizer> stmt_;
  int bind_error_ = SQLITE_OK;
};

}  // namespace ombry::local_store
