// Registration of the reachability check.
#include "lib/command_table.h"

namespace ombry {

void add_connectivity_commands(CommandTable&) {}

}  // namespace ombry
