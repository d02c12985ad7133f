// The signed-in user's offline copy: one row, replaced as a whole. Command thread.
#pragma once

#include <expected>
#include <string>

#include "local_store/db_pool.h"

namespace ombry::commands::cache {

using local_store::DbPool;

std::expected<void, std::string> cache_user(DbPool& db, std::string user);
std::expected<std::string, std::string> get_cached_user(DbPool& db);

}  // namespace ombry::commands::cache
