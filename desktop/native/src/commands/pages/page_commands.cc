// Registration of the page cache commands. Start-up thread.
#include "commands/pages/page_cache.h"
#include "commands/pages/page_edits.h"
#include "dispatch/command_table.h"

namespace ombry::commands::pages {

// Adds the page commands to the table: first those that cache, read and search pages, then the
// local edits. They all use pool_command, as none is given the app handle. Names are matched to
// parameters by position, so swapping "workspace_id" and "query" would compile and search the
// wrong workspace.
void add_page_commands(CommandTable& table) {
  table.push_back(pool_command("cache_page", &cache_page, {"page"}));
  table.push_back(pool_command("cache_pages", &cache_pages, {"pages"}));
  table.push_back(pool_command("get_cached_page", &get_cached_page, {"page_id"}));
  table.push_back(pool_command("get_cached_pages", &get_cached_pages, {"workspace_id"}));
  table.push_back(pool_command("search_cached_pages", &search_cached_pages, {"workspace_id", "query"}));
  table.push_back(pool_command("create_page_locally", &create_page_locally,
                               {"page_id", "workspace_id", "title", "icon", "parent_id", "created_by"}));
  table.push_back(pool_command("update_page_locally", &update_page_locally, {"page_id", "params"}));
  table.push_back(pool_command("delete_page_locally", &delete_page_locally, {"page_id"}));
}

}  // namespace ombry::commands::pages
