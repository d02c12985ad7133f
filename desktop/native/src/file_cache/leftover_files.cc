// Leftovers of killed writes in the file cache. Start-up thread.
#include "file_cache/leftover_files.h"

#include <set>
#include <system_error>

#include "file_cache/file_io.h"

namespace ombry::file_cache {
namespace {

namespace fs = std::filesystem;

std::expected<std::set<std::string>, std::string> cached_paths(local_store::DbPool& pool) {
  auto connection = pool.get();
  if (!connection) return std::unexpected(connection.error());
  auto statement = (*connection)->prepare("SELECT local_path FROM cached_files");
  if (!statement) return std::unexpected(statement.error());
  std::set<std::string> paths;
  for (;;) {
    auto step = statement->step();
    // A failed step must not pass for the end of the rows: with a partial set, the caller would
    // delete cached files that do have a row.
    if (!step) return std::unexpected(step.error());
    if (*step == local_store::Step::done) break;
    if (auto path = statement->text(0)) paths.insert(std::move(*path));
  }
  return paths;
}

}  // namespace

std::expected<std::size_t, std::string> remove_leftover_files(const fs::path& app_data_dir, local_store::DbPool& pool) {
  const auto paths = cached_paths(pool);
  if (!paths) return std::unexpected(paths.error());
  const fs::path files = app_data_dir / "files";
  std::size_t removed = 0;
  std::error_code error;
  for (const auto& [dir, rows_required] : {std::pair{files, true}, std::pair{files / "pending", false}}) {
    // A directory that is missing or cannot be examined counts as having nothing to remove, not as
    // a failure.
    if (!fs::is_directory(dir, error)) {
      error.clear();
      continue;
    }
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
      // This also passes over the pending directory itself, which the scan of files meets as an
      // entry.
      if (!it->is_regular_file(error)) continue;
      const auto name = it->path().filename().string();
      // The bare name is compared with the whole local_path: a row holding "a.pdf" keeps
      // files/a.pdf, while files/b.pdf without a row goes.
      const bool leftover = name.starts_with(kTemporaryPrefix) || (rows_required && !paths->contains(name));
      if (!leftover) continue;
      // A file that is already gone gives false without an error, so it is neither counted nor
      // reported.
      if (fs::remove(it->path(), error)) ++removed;
      if (error) return std::unexpected(it->path().string() + ": " + error.message());
    }
    if (error) return std::unexpected(dir.string() + ": " + error.message());
  }
  return removed;
}

}  // namespace ombry::file_cache
