// Registration of the file cache commands.
#include "lib/command_table.h"

namespace ombry {

void add_file_commands(CommandTable&) {}

}  // namespace ombry
