// Forgetting everything stored for the signed-in user: cached records, queued changes and cached
// files. Used when a user leaves this machine so the next one starts empty. Command thread.
#pragma once

#include <expected>
#include <string>

#include "local_store/db_pool.h"
#include "shell/app_handle.h"

namespace ombry::commands::cache {

std::expected<void, std::string> clear_local_store(const shell::AppHandle& app, local_store::DbPool& db);

}  // namespace ombry::commands::cache
