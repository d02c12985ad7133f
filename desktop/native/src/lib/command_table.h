// The program's command table and the registration functions of each command group. Start-up
// thread.
#pragma once

#include <vector>

#include "lib/command.h"

namespace ombry {

using CommandTable = std::vector<Command>;

// Every command whose body exists.
CommandTable build_command_table();

// Each group is registered by the module that owns its bodies.
void add_greet_command(CommandTable& table);               // lib/greet.cc
void add_page_commands(CommandTable& table);               // commands/pages
void add_workspace_cache_commands(CommandTable& table);    // commands/cache
void add_database_commands(CommandTable& table);           // commands/databases
void add_sync_queue_commands(CommandTable& table);         // commands/sync
void add_connectivity_commands(CommandTable& table);       // commands/connectivity
void add_file_commands(CommandTable& table);               // commands/files

}  // namespace ombry
