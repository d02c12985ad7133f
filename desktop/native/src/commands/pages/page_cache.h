// The page cache commands: pages as the service sent them, read back offline, title search. Run on
// the command thread; each holds one pooled connection.
#pragma once

#include <expected>
#include <string>

#include "local_store/db_pool.h"

namespace ombry::commands::pages {

using local_store::DbPool;

std::expected<void, std::string> cache_page(DbPool& db, std::string page);
std::expected<void, std::string> cache_pages(DbPool& db, std::string pages);
std::expected<std::string, std::string> get_cached_page(DbPool& db, std::string page_id);
std::expected<std::string, std::string> get_cached_pages(DbPool& db, std::string workspace_id);
std::expected<std::string, std::string> search_cached_pages(DbPool& db, std::string workspace_id, std::string query);

}  // namespace ombry::commands::pages
