// read_pending_upload and delete_pending_upload: both look a row up by id, so they also reach
// cached files. Command thread.
#include <filesystem>
#include <optional>
#include <system_error>

#include "commands/files/file_cache_commands.h"
#include "file_cache/base64.h"
#include "file_cache/file_io.h"
#include "local_store/records.h"

namespace ombry::commands::files {
namespace {

// Reads back or deletes a stored file by the id of its cached_files row. Both commands first get
// the path from read_local_path, then join it to the data directory's files folder. Reading
// reports each failure, while deleting carries on when the path lookup fails.
constexpr const char* kLocalPathSql = "SELECT local_path FROM cached_files WHERE id = ?1";
constexpr const char* kDeleteRowSql = "DELETE FROM cached_files WHERE id = ?1";

constexpr const char* kNotFoundPrefix = "pending file not found: ";
constexpr const char* kReadFailedPrefix = "failed to read pending file: ";

std::expected<std::string, std::string> read_local_path(local_store::Connection& connection, const std::string& id) {
  auto statement = connection.prepare(kLocalPathSql);
  if (!statement) return std::unexpected(statement.error());
  statement->bind(1, std::string_view(id));
  auto step = statement->step();
  if (!step) return std::unexpected(step.error());
  // A missing row is kept apart from a failed step and from a path that cannot be read as text,
  // each with its own message.
  if (*step == local_store::Step::done) return std::unexpected(std::string(local_store::kNoRowsMessage));
  auto local_path = statement->text(0);
  if (!local_path) return std::unexpected(std::string("Invalid column type"));
  return std::move(*local_path);
}

}  // namespace

std::expected<std::string, std::string> read_pending_upload(const AppHandle& app, DbPool& db, std::string temp_id) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto local_path = read_local_path(**connection, temp_id);
  // The prefix goes before any lookup failure, database errors included; the text after it tells
  // them apart.
  if (!local_path) return std::unexpected(kNotFoundPrefix + local_path.error());
  auto data_dir = app.app_data_dir();
  if (!data_dir) return std::unexpected(data_dir.error());
  // local_path is relative to files and already includes the pending part for an upload, so one
  // join reaches both kinds.
  auto bytes = file_cache::read_whole_file(*data_dir / "files" / *local_path);
  if (!bytes) return std::unexpected(kReadFailedPrefix + bytes.error());
  return file_cache::encode_base64(*bytes);
}

std::expected<void, std::string> delete_pending_upload(const AppHandle& app, DbPool& db, std::string temp_id) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  // A failed lookup skips the file but not the row deletion below.
  if (auto local_path = read_local_path(**connection, temp_id)) {
    auto data_dir = app.app_data_dir();
    // Returning here leaves the row in place, so a later call can still find the file through it.
    if (!data_dir) return std::unexpected(data_dir.error());
    std::error_code ignored;
    // The error_code overload reports failures through its argument instead of throwing, and a
    // file that is already gone does not stop the row's removal.
    std::filesystem::remove(*data_dir / "files" / *local_path, ignored);
  }
  if (auto statement = (*connection)->prepare(kDeleteRowSql)) {
    statement->bind(1, std::string_view(temp_id));
    (void)statement->execute();  // a row that cannot be deleted is not the caller's concern
  }
  return {};
}

}  // namespace ombry::commands::files
