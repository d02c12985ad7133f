// Registration of the file cache commands. Start-up thread.
#include "commands/files/file_cache_commands.h"
#include "dispatch/command_table.h"

namespace ombry::commands::files {

// Adds the file cache commands to the table, tying each command name to its function and argument
// names. Functions that take the app handle use app_pool_command, the others pool_command.
// Argument names must follow the parameter order: nearly all are strings, so the compiler would
// not notice two swapped names.
void add_file_commands(CommandTable& table) {
  table.push_back(app_pool_command("cache_file_data", &cache_file_data,
                                   {"file_id", "data_base64", "filename", "content_type", "server_url"}));
  table.push_back(app_pool_command("save_pending_upload", &save_pending_upload,
                                   {"temp_id", "data_base64", "filename", "content_type"}));
  table.push_back(app_pool_command("read_pending_upload", &read_pending_upload, {"temp_id"}));
  table.push_back(app_pool_command("delete_pending_upload", &delete_pending_upload, {"temp_id"}));
  table.push_back(pool_command("rewrite_file_urls_in_pages", &rewrite_file_urls_in_pages, {"old_url", "new_url"}));
  table.push_back(pool_command("get_file_cache_stats", &get_file_cache_stats, {}));
  table.push_back(app_pool_command("evict_file_cache", &evict_file_cache, {}));
}

}  // namespace ombry::commands::files
