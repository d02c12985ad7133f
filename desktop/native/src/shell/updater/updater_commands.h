// The updater plugin's commands (`updater.check`, `updater.install`). Registered at start-up from
// the build's updater settings; the handlers run on worker threads (a download takes a while).
#pragma once

#include <string>
#include <vector>

#include "dispatch/command_table.h"

namespace ombry::shell {

struct UpdaterSettings {
  std::string endpoint;  // the release manifest URL
  std::string pubkey;    // base64 minisign public key of update packages
  std::string current_version;
  // Program and leading arguments that install a downloaded .deb (its path is added last); used
  // for installations that belong to the system's package manager.
  std::vector<std::string> system_installer = {};
};

void add_updater_commands(CommandTable& table, const UpdaterSettings& settings);

}  // namespace ombry::shell
