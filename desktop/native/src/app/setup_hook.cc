// The setup hook. Start-up thread.
#include "app/setup_hook.h"

#include <system_error>
#include <thread>

#include <spdlog/spdlog.h>

#include "file_cache/cache_dirs.h"
#include "file_cache/leftover_files.h"
#include "local_store/local_database.h"
#include "sync_engine/sync_engine.h"

namespace ombry {

// Each step needs the one before it: the data directory locates the cache and database, and the
// sweep needs the open pool. Every failure except the sweep's stops the hook and is returned.
std::expected<void, std::string> setup_hook(const AppHandle& app, const SetupOptions& options) {
  const auto data_dir = app.app_data_dir();
  if (!data_dir) return std::unexpected(data_dir.error());

  if (auto dirs = file_cache::ensure_file_cache_dirs(*data_dir); !dirs) {
    return std::unexpected("failed to create file cache directories: " + dirs.error());
  }
  auto pool = local_store::open_local_database(*data_dir, options.pool);
  if (!pool) return std::unexpected("failed to initialize local SQLite database: " + pool.error());
  // A cache that cannot be swept still serves; the leftovers only take space.
  if (auto swept = file_cache::remove_leftover_files(*data_dir, **pool); !swept) {
    spdlog::warn("file cache leftovers not removed: {}", swept.error());
  }
  // Gives the pool away, so the sweep above has to come first. It also precedes the thread start,
  // so the engine finds the pool in the shared state from its first moment.
  app.state().manage(std::move(*pool));

  if (options.start_sync_engine) {
    // std::thread reports a failed start by throwing, which is turned into the returned error
    // here. The thread receives its own copy of the handle.
    try {
      std::thread(sync_engine::run_sync_engine_thread, app).detach();
    } catch (const std::system_error& error) {
      return std::unexpected(std::string("failed to spawn the sync engine thread: ") + error.what());
    }
  }
  return {};
}

}  // namespace ombry
