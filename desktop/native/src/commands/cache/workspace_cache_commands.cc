// Registration of the workspace, user and favourite cache commands.
#include "lib/command_table.h"

namespace ombry {

void add_workspace_cache_commands(CommandTable&) {}

}  // namespace ombry
