// The file cache directories under the application data directory. Any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace ombry::file_cache {

// <dir>/files and <dir>/files/pending, with missing parents; the first file-system error.
std::expected<void, std::string> ensure_file_cache_dirs(const std::filesystem::path& app_data_dir);

}  // namespace ombry::file_cache
