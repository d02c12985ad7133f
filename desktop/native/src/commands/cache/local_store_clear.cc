// local_store.clear. Command thread.
#include "commands/cache/local_store_clear.h"

#include <filesystem>
#include <system_error>

#include "local_store/write_transaction.h"

namespace ombry::commands::cache {
namespace {

// Every table that holds a user's data; the schema itself stays.
constexpr const char* kClearSql = R"sql(
DELETE FROM sync_queue;
DELETE FROM cached_files;
DELETE FROM favorites;
DELETE FROM database_views;
DELETE FROM database_rows;
DELETE FROM database_properties;
DELETE FROM databases;
DELETE FROM yjs_documents;
DELETE FROM pages;
DELETE FROM workspaces;
DELETE FROM local_user;
)sql";

}  // namespace

std::expected<void, std::string> clear_local_store(const shell::AppHandle& app, local_store::DbPool& db) {
  auto data_dir = app.app_data_dir();
  if (!data_dir) return std::unexpected(data_dir.error());
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto cleared =
      local_store::in_write_transaction(**connection, [&]() { return (*connection)->execute_batch(kClearSql); });
  if (!cleared) return cleared;
  // The rows are gone, so a file left behind is unreachable; still report it, it holds user data.
  std::error_code error;
  const auto files = *data_dir / "files";
  if (std::filesystem::exists(files, error)) {
    for (const auto& entry : std::filesystem::directory_iterator(files, error)) {
      std::filesystem::remove_all(entry.path(), error);
      if (error) return std::unexpected("failed to remove cached file: " + error.message());
    }
  }
  if (error) return std::unexpected("failed to remove cached files: " + error.message());
  return {};
}

}  // namespace ombry::commands::cache
