// Resolves the per-user application directories, and creates what the program keeps in its data
// directory private to the user (directories 0700, files 0600) whatever the umask. Any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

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

// Sets the process's umask so that everything created from now on, by this process and by every
// process it starts afterwards (WebKit's web and network processes inherit it), is private to the
// user: 0700 folders, 0600 files. Call first thing at start, before any thread exists.
void restrict_new_files_to_owner();

// Sets every folder under `dir` (and `dir` itself) to 0700 and every regular file to 0600, for an
// installation made before everything was private. Symbolic links are neither followed nor
// changed. What could not be changed, one line per path (empty when all went well); a missing
// `dir` is nothing to do.
std::vector<std::string> make_tree_private(const std::filesystem::path& dir);

}  // namespace ombry::shell
