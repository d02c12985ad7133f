// The program's command table and the registration functions of each command group. Start-up
// thread.
#pragma once

#include <vector>

#include "dispatch/command.h"

namespace ombry {

using CommandTable = std::vector<Command>;

// Every command whose body exists.
CommandTable build_command_table();

// Each group is registered by the module that owns its bodies.
void add_greet_command(CommandTable& table);  // dispatch/greet.cc

}  // namespace ombry

namespace ombry::commands {
namespace pages {
void add_page_commands(CommandTable& table);
}
namespace cache {
void add_workspace_cache_commands(CommandTable& table);
}
namespace databases {
void add_database_commands(CommandTable& table);
}
namespace sync {
void add_sync_queue_commands(CommandTable& table);
}
namespace connectivity {
void add_connectivity_commands(CommandTable& table);
}
namespace files {
void add_file_commands(CommandTable& table);
}
}  // namespace ombry::commands
