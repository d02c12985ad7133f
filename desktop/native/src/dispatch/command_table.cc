// Assembles the command table from its groups. Start-up thread.
#include "dispatch/command_table.h"

namespace ombry {

CommandTable build_command_table() {
  CommandTable table;
  add_greet_command(table);
  commands::pages::add_page_commands(table);
  commands::databases::add_database_commands(table);
  commands::cache::add_workspace_cache_commands(table);
  commands::sync::add_sync_queue_commands(table);
  commands::files::add_file_commands(table);
  commands::connectivity::add_connectivity_commands(table);
  return table;
}

}  // namespace ombry
