// The framework plugins: opener (external links to the system's default handler), dialog (message
// box, open and save dialogs), process (exit, restart) and updater (settings; check and install
// come with the update work). Constructed on the main thread.
#pragma once

#include <memory>
#include <string_view>

#include "shell/process_commands.h"
#include "shell/updater/updater_commands.h"
#include "shell/webkit/application.h"

namespace ombry::shell::webkit {

std::unique_ptr<Plugin> make_opener_plugin();
std::unique_ptr<Plugin> make_dialog_plugin();
std::unique_ptr<Plugin> make_process_plugin(ProcessControl control);
std::unique_ptr<Plugin> make_updater_plugin(UpdaterSettings settings);

// http, https, mailto and tel addresses; the opener hands nothing else to the system.
bool is_external_uri(std::string_view uri);

}  // namespace ombry::shell::webkit
