// Registration of the database cache commands.
#include "lib/command_table.h"

namespace ombry {

void add_database_commands(CommandTable&) {}

}  // namespace ombry
