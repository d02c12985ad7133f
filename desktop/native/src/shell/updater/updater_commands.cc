// Updater commands. Start-up thread registers them; the handlers run on the command thread.
#include "shell/updater/updater_commands.h"

namespace ombry::shell {

// Check and install land with the update work; until then the names are refused like any
// unknown command.
void add_updater_commands(CommandTable&, const UpdaterSettings&) {}

}  // namespace ombry::shell
