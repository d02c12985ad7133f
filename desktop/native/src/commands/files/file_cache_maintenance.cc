// get_file_cache_stats and evict_file_cache. Command thread.
#include "commands/files/file_cache_commands.h"
#include "file_cache/eviction.h"
#include "local_store/records.h"

namespace ombry::commands::files {
namespace {

// Reports the size of the file cache and runs its eviction on request. The totals come from the
// cached_files rows, not from the disk, so pending uploads count as well and an empty table gives
// 0 for both.
constexpr const char* kStatsSql = "SELECT COALESCE(SUM(size_bytes), 0), COUNT(*) FROM cached_files";

}  // namespace

std::expected<std::string, std::string> get_file_cache_stats(DbPool& db) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto statement = (*connection)->prepare(kStatsSql);
  if (!statement) return std::unexpected(statement.error());
  return local_store::read_one(*statement, [](const local_store::Statement& row) -> std::optional<local_store::Json> {
    const auto total = row.integer(0);
    const auto count = row.integer(1);
    if (!total || !count) return std::nullopt;
    return local_store::Json{
        {"file_count", *count}, {"max_bytes", file_cache::kMaxCacheBytes}, {"total_bytes", *total}};
  });
}

std::expected<void, std::string> evict_file_cache(const AppHandle& app, DbPool& db) {
  auto data_dir = app.app_data_dir();
  if (!data_dir) return std::unexpected(data_dir.error());
  // Nothing is taken back from this call, so the command can fail just by not finding the data
  // directory.
  file_cache::evict_file_cache_if_needed(db, *data_dir);
  return {};
}

}  // namespace ombry::commands::files
