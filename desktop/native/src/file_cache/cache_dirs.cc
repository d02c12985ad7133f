// File cache directories. Any thread.
#include "file_cache/cache_dirs.h"

#include <system_error>

namespace ombry::file_cache {

std::expected<void, std::string> ensure_file_cache_dirs(const std::filesystem::path& app_data_dir) {
  std::error_code error;
  for (const auto& dir : {app_data_dir / "files", app_data_dir / "files" / "pending"}) {
    std::filesystem::create_directories(dir, error);
    if (error) return std::unexpected(error.message());
  }
  return {};
}

}  // namespace ombry::file_cache
