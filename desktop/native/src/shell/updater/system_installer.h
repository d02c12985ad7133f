// Hands a verified package to the system's package installer (by default the package manager
// behind a polkit prompt) and waits until it has finished. Worker threads: it blocks until the
// installer ends.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ombry::shell::updater {

// The words of a command setting, split at spaces ("pkexec /usr/bin/apt-get install --yes").
std::vector<std::string> command_words(std::string_view setting);

// Runs `command` (program and leading arguments, no shell) with the package's path added as its
// last argument. Success only when the installer exits with status 0; a dismissed or refused
// authorisation and any other failure are errors that say so.
std::expected<void, std::string> run_system_installer(const std::vector<std::string>& command,
                                                      const std::filesystem::path& package);

}  // namespace ombry::shell::updater
