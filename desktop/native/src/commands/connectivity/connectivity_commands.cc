// Registration of the reachability check, which runs on the runner's workers.
#include "commands/connectivity/check_server_reachable.h"
#include "dispatch/command_table.h"

namespace ombry::commands::connectivity {

void add_connectivity_commands(CommandTable& table) {
  table.push_back(
      plain_command("check_server_reachable", &check_server_reachable, {"server_url"}, /*asynchronous=*/true));
}

}  // namespace ombry::commands::connectivity
