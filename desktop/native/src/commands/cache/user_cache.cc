// The cached user. Command thread.
#include "commands/cache/user_cache.h"

#include "local_store/records.h"
#include "local_store/write_transaction.h"

namespace ombry::commands::cache {
namespace {

using namespace local_store;

// Holds one user row and turns it to and from JSON. cache_user parses its text, then empties the
// table and inserts the new row in one write transaction, so other connections never see the table
// between the two steps. get_cached_user relies on there being one row: its query has no id and
// takes the first row it meets.
constexpr const char* kClearUserSql = "DELETE FROM local_user";
constexpr const char* kStoreUserSql = "INSERT INTO local_user (id, email, name, is_admin) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kReadUserSql = "SELECT id, email, name, is_admin FROM local_user LIMIT 1";

// One column that cannot be read gives up the whole record, so a caller never gets a user with
// some members missing.
std::optional<Json> user_row_to_json(const Statement& row) {
  auto id = column_text(row, 0);
  auto email = column_text(row, 1);
  auto name = column_text(row, 2);
  const auto is_admin = row.integer(3);
  if (!id || !email || !name || !is_admin) return std::nullopt;
  Json record = Json::object();
  // The local copy keeps no dates of the account.
  record["created_at"] = "";
  record["email"] = std::move(*email);
  record["id"] = std::move(*id);
  // SQLite has no boolean type; the stored 1 or 0 becomes true or false here, and another non-zero
  // integer would also read as true.
  record["is_admin"] = *is_admin != 0;
  record["name"] = std::move(*name);
  record["updated_at"] = "";
  return record;
}

}  // namespace

std::expected<void, std::string> cache_user(DbPool& db, std::string user) {
  // Parsing comes before any database work, so malformed text leaves the stored user as it was.
  const auto parsed = parse_json_text(user);
  if (!parsed) return std::unexpected(parsed.error());
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  return in_write_transaction(**connection, [&]() -> std::expected<void, std::string> {
    // The delete has no condition because the new user may have another id; a leftover row would
    // make the read with LIMIT 1 ambiguous.
    if (auto cleared = (*connection)->execute_batch(kClearUserSql); !cleared) return cleared;
    auto store = (*connection)->prepare(kStoreUserSql);
    if (!store) return std::unexpected(store.error());
    // Only JSON true makes an administrator.
    const std::int64_t is_admin = member_bool(*parsed, "is_admin") ? 1 : 0;
    return store->bind(1, member_text(*parsed, "id"))
        .bind(2, member_text(*parsed, "email"))
        .bind(3, member_text(*parsed, "name"))
        .bind(4, is_admin)
        .execute();
  });
}

std::expected<std::string, std::string> get_cached_user(DbPool& db) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto read = (*connection)->prepare(kReadUserSql);
  if (!read) return std::unexpected(read.error());
  return read_one(*read, user_row_to_json);
}

}  // namespace ombry::commands::cache
