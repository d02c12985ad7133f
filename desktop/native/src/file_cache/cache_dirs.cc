// File cache directories. Any thread.
#include "file_cache/cache_dirs.h"

#include "shell/app_paths.h"

namespace ombry::file_cache {

std::expected<void, std::string> ensure_file_cache_dirs(const std::filesystem::path& app_data_dir) {
  // Parents come first, each made by its own call; the first failure ends the loop, leaving
  // directories already made in place.
  for (const auto& dir : {app_data_dir, app_data_dir / "files", app_data_dir / "files" / "pending"}) {
    if (auto made = shell::ensure_private_dir(dir); !made) return made;
  }
  return {};
}

}  // namespace ombry::file_cache
