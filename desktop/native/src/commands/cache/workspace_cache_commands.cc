// Registration of the workspace, user and favourite cache commands, and of clearing the store. Start-up thread.
#include "commands/cache/favorite_cache.h"
#include "commands/cache/local_store_clear.h"
#include "commands/cache/user_cache.h"
#include "commands/cache/workspace_cache.h"
#include "dispatch/command_table.h"

namespace ombry::commands::cache {

// Appends one entry per command, joining the name callers use with its function and the names of
// its arguments. The names stand in the order of the function's parameters after the pool. Those
// parameters are all strings, so the compiler would not notice two names exchanged.
void add_workspace_cache_commands(CommandTable& table) {
  table.push_back(pool_command("cache_user", &cache_user, {"user"}));
  table.push_back(pool_command("get_cached_user", &get_cached_user, {}));
  table.push_back(pool_command("cache_workspace", &cache_workspace, {"workspace"}));
  table.push_back(pool_command("cache_workspaces", &cache_workspaces, {"workspaces"}));
  table.push_back(pool_command("get_cached_workspace", &get_cached_workspace, {"workspace_id"}));
  table.push_back(pool_command("get_cached_workspaces", &get_cached_workspaces, {}));
  table.push_back(pool_command("cache_favorites", &cache_favorites, {"favorites"}));
  table.push_back(pool_command("get_cached_favorites", &get_cached_favorites, {}));
  table.push_back(
      pool_command("add_favorite_locally", &add_favorite_locally,
                   {"favorite_id", "user_id", "page_id", "page_title", "page_icon", "page_type", "page_workspace_id"}));
  table.push_back(pool_command("remove_favorite_locally", &remove_favorite_locally, {"page_id"}));
  // Registered through app_pool_command because clear_local_store takes the application handle
  // ahead of the pool: it needs the data directory to find the cached files.
  table.push_back(app_pool_command("local_store.clear", &clear_local_store, {}));
}

}  // namespace ombry::commands::cache
