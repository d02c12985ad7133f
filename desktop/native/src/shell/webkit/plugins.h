// The framework plugins: opener (external links to the system's default handler), dialog (message
// box, open and save dialogs), process (exit, restart), updater (check, install) and secrets (the
// protected key store of the assistant's provider keys). Constructed on the main thread.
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
std::unique_ptr<Plugin> make_secrets_plugin();

// http, https, mailto and tel addresses; the opener hands nothing else to the system.
bool is_external_uri(std::string_view uri);
// Hands such an address to the system's default program; anything else is ignored.
void open_with_system(const char* uri);

}  // namespace ombry::shell::webkit
