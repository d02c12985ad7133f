// The workspaces the user belongs to: only added and replaced, never removed. Command thread.
#pragma once

#include <expected>
#include <string>

#include "local_store/db_pool.h"

namespace ombry::commands::cache {

using local_store::DbPool;

std::expected<void, std::string> cache_workspace(DbPool& db, std::string workspace);
std::expected<void, std::string> cache_workspaces(DbPool& db, std::string workspaces);
std::expected<std::string, std::string> get_cached_workspace(DbPool& db, std::string workspace_id);
std::expected<std::string, std::string> get_cached_workspaces(DbPool& db);

}  // namespace ombry::commands::cache
