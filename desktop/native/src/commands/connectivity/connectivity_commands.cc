// Registration of the reachability check, which runs on the runner's workers.
#include "commands/connectivity/check_server_reachable.h"
#include "lib/command_table.h"

namespace ombry {

void add_connectivity_commands(CommandTable& table) {
  table.push_back(plain_command("check_server_reachable", &connectivity::check_server_reachable,
                                {"server_url"}, /*asynchronous=*/true));
}

}  // namespace ombry
