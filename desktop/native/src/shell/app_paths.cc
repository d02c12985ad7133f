// XDG base directories for the application's data and cache. Any thread.
#include "shell/app_paths.h"

#include <cstdlib>

namespace ombry::shell {
namespace {

std::expected<std::filesystem::path, std::string> xdg_dir(const char* variable,
                                                         const char* home_fallback) {
  // The XDG rules ignore relative values.
  if (const char* value = std::getenv(variable); value && *value == '/') {
    return std::filesystem::path(value) / kAppIdentifier;
  }
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') {
    return std::unexpected(std::string("cannot resolve the home directory: neither ") + variable +
                           " nor HOME is set to an absolute path");
  }
  return std::filesystem::path(home) / home_fallback / kAppIdentifier;
}

}  // namespace

std::expected<std::filesystem::path, std::string> resolve_app_data_dir() {
  return xdg_dir("XDG_DATA_HOME", ".local/share");
}

std::expected<std::filesystem::path, std::string> resolve_app_cache_dir() {
  return xdg_dir("XDG_CACHE_HOME", ".cache");
}

}  // namespace ombry::shell
