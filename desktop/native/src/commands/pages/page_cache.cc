// The page cache commands. Command thread.
#include "commands/pages/page_cache.h"

#include "commands/pages/page_records.h"
#include "file_cache/unicode_lower.h"
#include "local_store/write_transaction.h"

namespace ombry::commands::pages {
namespace {

using namespace local_store;

// LOWER and LIKE fold ASCII only; the pattern is folded by the full Unicode rules beforehand.
constexpr const char* kSearchPagesSql =
    "SELECT id, workspace_id, title, icon FROM pages WHERE workspace_id = ?1 AND LOWER(title) LIKE ?2 "
    "ORDER BY title ASC LIMIT 50";

// Turns one result row into a search hit, or nullopt when any of the four columns cannot be read.
// The local search computes no excerpt or score, so headline and rank are constants and the order
// comes from the SQL alone.
std::optional<Json> search_hit(const Statement& row) {
  auto id = column_text(row, 0);
  auto workspace_id = column_text(row, 1);
  auto title = column_text(row, 2);
  auto icon = column_text(row, 3);
  if (!id || !workspace_id || !title || !icon) return std::nullopt;
  Json hit = Json::object();
  hit["headline"] = "";
  hit["icon"] = std::move(*icon);
  hit["id"] = std::move(*id);
  hit["rank"] = 0.0;
  hit["title"] = std::move(*title);
  hit["workspace_id"] = std::move(*workspace_id);
  return hit;
}

}  // namespace

std::expected<void, std::string> cache_page(DbPool& db, std::string page) {
  // Parsing comes first, so malformed text is refused without taking a connection from the pool.
  const auto parsed = parse_json_text(page);
  if (!parsed) return std::unexpected(parsed.error());
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto upsert = (*connection)->prepare(kUpsertPageSql);
  if (!upsert) return std::unexpected(upsert.error());
  return upsert_page_json(*upsert, *parsed);
}

std::expected<void, std::string> cache_pages(DbPool& db, std::string pages) {
  // The whole list is read before the transaction starts, so a list that cannot be read writes no
  // page at all.
  const auto list = read_record_list(pages, page_members());
  if (!list) return std::unexpected(list.error());
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  return in_write_transaction(**connection, [&]() -> std::expected<void, std::string> {
    // Prepared once and reused for each record in the list.
    auto upsert = (*connection)->prepare(kUpsertPageSql);
    if (!upsert) return std::unexpected(upsert.error());
    // The first failure stops the list; what was written before it stays.
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (auto done = upsert_page_record(*upsert, list->record(i)); !done) return done;
    }
    return {};
  });
}

std::expected<std::string, std::string> get_cached_page(DbPool& db, std::string page_id) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto read = (*connection)->prepare(kReadPageSql);
  if (!read) return std::unexpected(read.error());
  read->bind(1, page_id);
  // Uses the same row converter as get_cached_pages, so a page has the same shape whether read
  // alone or in a list.
  return read_one_text(*read, page_row_to_json);
}

std::expected<std::string, std::string> get_cached_pages(DbPool& db, std::string workspace_id) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto read = (*connection)->prepare(kReadPagesSql);
  if (!read) return std::unexpected(read.error());
  read->bind(1, workspace_id);
  return read_list_text(*read, page_row_to_json);
}

std::expected<std::string, std::string> search_cached_pages(DbPool& db, std::string workspace_id, std::string query) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  // % and _ keep their LIKE meaning: the query is a pattern fragment, bound as a value.
  // Appended rather than concatenated: GCC 12 misreads "%" + text + "%" at -O3 (-Wrestrict).
  std::string pattern = "%";
  // The query must be lowered because the SQL compares it with LOWER(title): "Road" becomes
  // "%road%" and finds "Roadmap". An empty query gives "%%", which matches any title that is not
  // NULL, so the first 50 pages of the workspace by title come back.
  pattern += to_lower_unicode(query);
  pattern += '%';
  auto search = (*connection)->prepare(kSearchPagesSql);
  if (!search) return std::unexpected(search.error());
  // The workspace id is compared exactly; just the title is matched by pattern.
  search->bind(1, workspace_id).bind(2, pattern);
  return to_compact_json(read_list(*search, search_hit));
}

}  // namespace ombry::commands::pages
