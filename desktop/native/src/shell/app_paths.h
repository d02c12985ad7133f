// Resolves the per-user application data directory. Any thread.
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

}  // namespace ombry::shell
