// Whole-file reads and crash-safe writes for the file cache. Any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ombry::file_cache {

// Temporary files begin with this; readers of a directory skip them.
inline constexpr std::string_view kTemporaryPrefix = ".ombry-tmp-";

// Writes `bytes` to a temporary file beside `target`, flushes it to disk and renames it over
// `target`, so that `target` is always either the old file or the whole new one. The file
// system's message on failure (the temporary file is removed).
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// The whole file; the file system's message on failure.
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace ombry::file_cache
