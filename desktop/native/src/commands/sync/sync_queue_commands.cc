// Registration of the sync queue commands.
#include "lib/command_table.h"

namespace ombry {

void add_sync_queue_commands(CommandTable&) {}

}  // namespace ombry
