// RAII wrappers over sqlite3. One thread at a time per connection.
#include "local_store/sqlite.h"

namespace ombry::local_store {
namespace {

// Opens SQLite connections, compiles statements and moves values in and out of them, reporting
// failures as strings instead of exceptions. A statement is bound, stepped until done and then
// reset before it is used again. Bind calls can be chained because the first bind error is
// remembered and comes out at the next step. SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of
// a connection, so callers must keep each connection and its statements to one thread at a time.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
// A statement that meets another connection's lock retries for up to five seconds before it fails
// as busy.
constexpr int kBusyTimeoutMs = 5000;

}  // namespace

std::expected<Connection, std::string> Connection::open(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, kOpenFlags, nullptr);
  // The handle is wrapped before the result is checked, because SQLite usually returns one even
  // when opening fails, and it still has to be closed.
  Connection connection(raw);
  if (rc != SQLITE_OK) {
    // There is no handle when SQLite could not allocate one, so the text then comes from the
    // result code.
    return std::unexpected(raw ? std::string(sqlite3_errmsg(raw)) : std::string(sqlite3_errstr(rc)));
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  if (auto on = connection.execute_batch("PRAGMA foreign_keys=ON;"); !on) {
    return std::unexpected(on.error());
  }
  return connection;
}

std::expected<void, std::string> Connection::execute_batch(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // The message is copied before it is freed; sqlite3_free accepts the null pointer of the other
    // case.
    std::string text = message ? message : last_error();
    sqlite3_free(message);
    return std::unexpected(std::move(text));
  }
  return {};
}

std::expected<Statement, std::string> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed along, so the view needs no terminating zero. SQLite compiles just the
  // first statement in the text.
  if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    return std::unexpected(last_error());
  }
  // The statement keeps the raw database handle for its error messages, so the connection must
  // outlive it.
  return Statement(db_.get(), stmt);
}

std::string Connection::last_error() const { return sqlite3_errmsg(db_.get()); }

Statement& Statement::bind(int index, std::string_view text) {
  // SQLite binds NULL for a null pointer; an empty view may carry one and must stay ''.
  const int rc = sqlite3_bind_text64(stmt_.get(), index, text.data() ? text.data() : "", text.size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
  // A later success must not hide an earlier failure, so only the first error is kept.
  if (bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_.get(), index, value);
  if (bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Statement& Statement::bind(int index, double value) {
  const int rc = sqlite3_bind_double(stmt_.get(), index, value);
  if (bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Statement& Statement::bind(int index, std::nullptr_t) {
  const int rc = sqlite3_bind_null(stmt_.get(), index);
  if (bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
  // A missing value is bound as NULL and an empty string as '', which NOT NULL columns tell apart.
  return text ? bind(index, std::string_view(*text)) : bind(index, nullptr);
}

std::expected<Step, std::string> Statement::step() {
  if (bind_error_ != SQLITE_OK) return std::unexpected(std::string(sqlite3_errstr(bind_error_)));
  switch (sqlite3_step(stmt_.get())) {
    case SQLITE_ROW:
      return Step::row;
    case SQLITE_DONE:
      return Step::done;
    default:
      return std::unexpected(std::string(sqlite3_errmsg(db_)));
  }
}

// Rows that the statement yields are stepped over and dropped.
std::expected<void, std::string> Statement::execute() {
  for (;;) {
    auto step_result = step();
    if (!step_result) return std::unexpected(step_result.error());
    if (*step_result == Step::done) return {};
  }
}

std::expected<void, std::string> Statement::reset() {
  // sqlite3_reset repeats the error of a failed last step, which the step has already reported;
  // the statement is reset all the same and ready for new bindings.
  sqlite3_reset(stmt_.get());
  // Resetting alone keeps the old parameters, so they are cleared here; a parameter left unbound
  // next time is NULL.
  sqlite3_clear_bindings(stmt_.get());
  bind_error_ = SQLITE_OK;
  return {};
}

std::optional<std::string> Statement::text(int column) const {
  // The type is read before sqlite3_column_text, which would turn a number into text and so hide
  // the mismatch.
  if (column_type(column) != SQLITE_TEXT) return std::nullopt;
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
  if (!data) return std::nullopt;  // out of memory while converting
  // The byte count is taken after the text call, so it describes the converted UTF-8 text,
  // including any embedded zero bytes.
  return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column)));
}

std::optional<std::optional<std::string>> Statement::optional_text(int column) const {
  // An empty inner optional stands for NULL, an empty outer one for a value that is neither NULL
  // nor text.
  if (column_type(column) == SQLITE_NULL) return std::optional<std::string>();
  auto value = text(column);
  if (!value) return std::nullopt;
  return std::optional<std::string>(std::move(*value));
}

std::optional<double> Statement::real(int column) const {
  const int type = column_type(column);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_double(stmt_.get(), column);
}

std::optional<std::int64_t> Statement::integer(int column) const {
  // No conversion takes place: a stored 3.0 is refused here, although real accepts a stored 3.
  if (column_type(column) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(stmt_.get(), column);
}

}  // namespace ombry::local_store
