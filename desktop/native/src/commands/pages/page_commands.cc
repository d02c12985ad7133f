// Registration of the page cache commands.
#include "lib/command_table.h"

namespace ombry {

void add_page_commands(CommandTable&) {}

}  // namespace ombry
