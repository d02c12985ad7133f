// cache_file_data and save_pending_upload. Command thread.
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "commands/files/file_cache_commands.h"
#include "file_cache/base64.h"
#include "file_cache/cache_dirs.h"
#include "file_cache/eviction.h"
#include "file_cache/file_io.h"
#include "file_cache/stored_name.h"

namespace ombry::commands::files {
namespace {

constexpr const char* kCacheFileSql =
    "INSERT OR REPLACE INTO cached_files (id, local_path, filename, content_type, size_bytes, "
    "server_url, cached_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, datetime('now'))";
constexpr const char* kSavePendingSql =
    "INSERT OR REPLACE INTO cached_files (id, local_path, filename, content_type, size_bytes, "
    "server_url, cached_at) VALUES (?1, ?2, ?3, ?4, ?5, '', datetime('now'))";
constexpr const char* kLocalPathSql = "SELECT local_path FROM cached_files WHERE id = ?1";

struct WrittenFile {
  std::filesystem::path data_dir;
  std::string name;  // stored name
  std::int64_t size_bytes;
};

// The steps both writes share: decode, resolve and prepare the directories, form the name,
// write the file. Nothing is written when any step before the write fails.
std::expected<WrittenFile, std::string> write_cache_file(const AppHandle& app, std::string_view id,
                                                         std::string_view data_base64, std::string_view filename,
                                                         bool pending) {
  auto bytes = file_cache::decode_base64(data_base64);
  if (!bytes) return std::unexpected(bytes.error());
  auto data_dir = app.app_data_dir();
  if (!data_dir) return std::unexpected(data_dir.error());
  if (auto dirs = file_cache::ensure_file_cache_dirs(*data_dir); !dirs) return std::unexpected(dirs.error());
  auto name = file_cache::stored_name(id, filename);
  if (!name) return std::unexpected(name.error());
  const auto dir = pending ? *data_dir / "files" / "pending" : *data_dir / "files";
  if (auto written = file_cache::write_file_atomically(dir / *name, *bytes); !written) {
    return std::unexpected(written.error());
  }
  return WrittenFile{std::move(*data_dir), std::move(*name), static_cast<std::int64_t>(bytes->size())};
}

// The file that the row of `id` points to before the row is replaced; nullopt without a row.
std::optional<std::string> current_local_path(local_store::Connection& connection, std::string_view id) {
  auto statement = connection.prepare(kLocalPathSql);
  if (!statement) return std::nullopt;
  statement->bind(1, id);
  auto step = statement->step();
  if (!step || *step != local_store::Step::row) return std::nullopt;
  return statement->text(0);
}

// Once the replacing row is committed, the file only the old row pointed to (another extension,
// or a pending upload under the same id) goes too, so that the size limit counts every byte on disk.
void remove_replaced_file(const WrittenFile& file, const std::optional<std::string>& old_local_path,
                          std::string_view new_local_path) {
  if (!old_local_path || *old_local_path == new_local_path) return;
  std::error_code ignored;
  std::filesystem::remove(file.data_dir / "files" / *old_local_path, ignored);
}

}  // namespace

std::expected<void, std::string> cache_file_data(const AppHandle& app, DbPool& db, std::string file_id,
                                                 std::string data_base64, std::string filename,
                                                 std::string content_type, std::string server_url) {
  auto file = write_cache_file(app, file_id, data_base64, filename, false);
  if (!file) return std::unexpected(file.error());
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  const auto old_local_path = current_local_path(**connection, file_id);
  {
    auto statement = (*connection)->prepare(kCacheFileSql);
    if (!statement) return std::unexpected(statement.error());
    statement->bind(1, std::string_view(file_id))
        .bind(2, std::string_view(file->name))
        .bind(3, std::string_view(filename))
        .bind(4, std::string_view(content_type))
        .bind(5, file->size_bytes)
        .bind(6, std::string_view(server_url));
    // A failed insert leaves the written file on disk without a row.
    if (auto inserted = statement->execute(); !inserted) return std::unexpected(inserted.error());
  }
  remove_replaced_file(*file, old_local_path, file->name);
  // The command's connection stays taken while the eviction uses others.
  file_cache::evict_file_cache_if_needed(db, file->data_dir);
  return {};
}

std::expected<void, std::string> save_pending_upload(const AppHandle& app, DbPool& db, std::string temp_id,
                                                     std::string data_base64, std::string filename,
                                                     std::string content_type) {
  auto file = write_cache_file(app, temp_id, data_base64, filename, true);
  if (!file) return std::unexpected(file.error());
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  const auto old_local_path = current_local_path(**connection, temp_id);
  auto statement = (*connection)->prepare(kSavePendingSql);
  if (!statement) return std::unexpected(statement.error());
  const std::string local_path = std::string(file_cache::kPendingPrefix) + file->name;
  statement->bind(1, std::string_view(temp_id))
      .bind(2, std::string_view(local_path))
      .bind(3, std::string_view(filename))
      .bind(4, std::string_view(content_type))
      .bind(5, file->size_bytes);
  if (auto inserted = statement->execute(); !inserted) return std::unexpected(inserted.error());
  remove_replaced_file(*file, old_local_path, local_path);
  return {};
}

}  // namespace ombry::commands::files
