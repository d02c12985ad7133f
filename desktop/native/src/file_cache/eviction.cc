// Least-recently-used eviction of cached files. Command thread.
#include "file_cache/eviction.h"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "file_cache/file_cache_log.h"
#include "file_cache/stored_name.h"
#include "local_store/write_transaction.h"

namespace ombry::file_cache {
namespace {

constexpr const char* kTotalSql = "SELECT COALESCE(SUM(size_bytes), 0) FROM cached_files";
constexpr const char* kCandidatesSql = "SELECT id, local_path, size_bytes FROM cached_files ORDER BY cached_at ASC";
constexpr const char* kDeleteSql = "DELETE FROM cached_files WHERE id = ?1";

struct Candidate {
  std::string id;
  std::string local_path;
  std::int64_t size_bytes;
};

// Nothing when no connection can be had; 0 when the sum cannot be read.
std::optional<std::int64_t> read_total(local_store::DbPool& db) {
  auto connection = db.get();
  if (!connection) return std::nullopt;
  auto statement = (*connection)->prepare(kTotalSql);
  if (!statement) return 0;
  auto step = statement->step();
  if (!step || *step != local_store::Step::row) return 0;
  return statement->integer(0).value_or(0);
}

std::vector<Candidate> read_candidates(local_store::Connection& connection) {
  std::vector<Candidate> candidates;
  auto statement = connection.prepare(kCandidatesSql);
  if (!statement) return candidates;
  for (;;) {
    auto step = statement->step();
    if (!step || *step == local_store::Step::done) break;
    auto id = statement->text(0);
    auto local_path = statement->text(1);
    auto size = statement->integer(2);
    if (id && local_path && size) candidates.push_back({std::move(*id), std::move(*local_path), *size});
  }
  return candidates;
}

}  // namespace

void evict_file_cache_if_needed(local_store::DbPool& db, const std::filesystem::path& app_data_dir) {
  const std::optional<std::int64_t> read = read_total(db);
  if (!read || *read <= kMaxCacheBytes) return;
  const std::int64_t total = *read;

  auto connection = db.get();
  if (!connection) return;
  const std::vector<Candidate> candidates = read_candidates(**connection);

  const std::int64_t target = total - kEvictionTargetBytes;
  std::int64_t freed = 0;
  std::vector<const Candidate*> evicted;
  for (const Candidate& candidate : candidates) {
    if (freed >= target) break;
    if (is_pending_path(candidate.local_path)) continue;
    evicted.push_back(&candidate);
    freed += candidate.size_bytes;
  }
  if (evicted.empty()) return;

  // Rows go first, in one transaction; a file is removed only once no committed row points to it,
  // so a crash in between leaves at worst a file without a row.
  std::vector<const Candidate*> deleted;
  const auto committed = local_store::in_write_transaction(**connection, [&]() -> std::expected<void, std::string> {
    auto statement = (*connection)->prepare(kDeleteSql);
    if (!statement) return std::unexpected(statement.error());
    for (const Candidate* candidate : evicted) {
      statement->bind(1, std::string_view(candidate->id));
      if (statement->execute()) deleted.push_back(candidate);  // a failing row is skipped
      (void)statement->reset();
      // SQLite rolled everything back by itself: what follows would run outside the transaction.
      if (!(*connection)->in_transaction()) break;
    }
    return {};
  });
  if (!committed) return;
  // What the committed deletes freed, not what was planned: a row that could not be deleted still
  // holds its bytes (a file already missing from disk counts, its row is gone).
  std::int64_t released = 0;
  const std::filesystem::path files = app_data_dir / "files";
  for (const Candidate* candidate : deleted) {
    std::error_code ignored;
    std::filesystem::remove(files / candidate->local_path, ignored);
    released += candidate->size_bytes;
  }
  if (released > 0) file_cache_logger()->info("file_cache: evicted {} bytes of cached files", released);
}

}  // namespace ombry::file_cache
