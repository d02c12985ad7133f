// Commands caching databases with their properties and views, and reading them back. Command
// thread.
#pragma once

#include <expected>
#include <string>

#include "local_store/db_pool.h"

namespace ombry::commands::databases {

using local_store::DbPool;

// Writes the database row in place (its cached rows stay) and replaces its properties and views.
std::expected<void, std::string> cache_database(DbPool& db, std::string database);
std::expected<std::string, std::string> get_cached_database(DbPool& db, std::string database_id);
std::expected<std::string, std::string> get_cached_database_by_page(DbPool& db, std::string page_id);
std::expected<std::string, std::string> get_cached_databases(DbPool& db, std::string workspace_id);

}  // namespace ombry::commands::databases
