// rewrite_file_urls_in_pages: swaps a local file URL for the service's in the cached pages.
// Command thread.
#include "commands/files/file_cache_commands.h"

namespace ombry::commands::files {
namespace {

// LIKE selects the pages (ASCII case-insensitive, '%' and '_' as wildcards); REPLACE is exact,
// so a matched page may be written back unchanged and is still counted.
constexpr const char* kRewriteSql = "UPDATE pages SET content = REPLACE(content, ?1, ?2) WHERE content LIKE ?3";

}  // namespace

std::expected<std::int64_t, std::string> rewrite_file_urls_in_pages(DbPool& db, std::string old_url,
                                                                    std::string new_url) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto statement = (*connection)->prepare(kRewriteSql);
  if (!statement) return std::unexpected(statement.error());
  const std::string pattern = "%" + old_url + "%";
  statement->bind(1, std::string_view(old_url)).bind(2, std::string_view(new_url)).bind(3, std::string_view(pattern));
  if (auto updated = statement->execute(); !updated) return std::unexpected(updated.error());
  return static_cast<std::int64_t>(sqlite3_changes64((*connection)->raw()));
}

}  // namespace ombry::commands::files
