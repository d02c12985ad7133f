// Assembles the command table from its groups. Start-up thread.
#include "lib/command_table.h"

namespace ombry {

CommandTable build_command_table() {
  CommandTable table;
  add_greet_command(table);
  add_page_commands(table);
  add_database_commands(table);
  add_workspace_cache_commands(table);
  add_sync_queue_commands(table);
  add_file_commands(table);
  add_connectivity_commands(table);
  return table;
}

}  // namespace ombry
