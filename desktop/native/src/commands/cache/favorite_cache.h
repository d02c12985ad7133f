// The user's favourite pages: replaced as a whole from the service, changed offline in between
// with a queue entry per change. Command thread.
#pragma once

#include <expected>
#include <string>

#include "local_store/db_pool.h"

namespace ombry::commands::cache {

using local_store::DbPool;

std::expected<void, std::string> cache_favorites(DbPool& db, std::string favorites);
std::expected<std::string, std::string> get_cached_favorites(DbPool& db);
std::expected<std::string, std::string> add_favorite_locally(DbPool& db, std::string favorite_id, std::string user_id,
                                                             std::string page_id, std::string page_title,
                                                             std::string page_icon, std::string page_type,
                                                             std::string page_workspace_id);
std::expected<void, std::string> remove_favorite_locally(DbPool& db, std::string page_id);

}  // namespace ombry::commands::cache
