// Resolves the per-user application directories, and creates what the program keeps in its data
// directory private to the user (directories 0700, files 0600) whatever the umask. Any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace ombry::shell {

inline constexpr const char* kAppIdentifier = "app.ombry.desktop";

// $XDG_DATA_HOME/app.ombry.desktop, or ~/.local/share/app.ombry.desktop when XDG_DATA_HOME is
// unset or not absolute. Fails when neither XDG_DATA_HOME nor HOME is usable.
std::expected<std::filesystem::path, std::string> resolve_app_data_dir();

// $XDG_CACHE_HOME/app.ombry.desktop (default ~/.cache/app.ombry.desktop).
std::expected<std::filesystem::path, std::string> resolve_app_cache_dir();

// Creates `dir` and its missing parents with mode 0700 and sets `dir` itself to 0700 when it
// already exists (parents that exist are left as they are). The file system's message on failure.
std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir);

// Creates `file` empty when it is missing and sets it to 0600. The file system's message on failure.
std::expected<void, std::string> ensure_private_file(const std::filesystem::path& file);

}  // namespace ombry::shell
