// One-time initialisation after the window exists: directories, database, shared state, sync
// engine. Runs once on the start-up thread before any command is served.
#pragma once

#include <expected>
#include <string>

#include "local_store/db_pool.h"
#include "shell/app_handle.h"

namespace ombry {

using shell::AppHandle;

struct SetupOptions {
  bool start_sync_engine = true;
  local_store::PoolSettings pool;
};

// On failure, the message that ends the program ("failed to create file cache directories: ...",
// "failed to initialize local SQLite database: ...", or the data directory's own error).
std::expected<void, std::string> setup_hook(const AppHandle& app, const SetupOptions& options = {});

}  // namespace ombry
