// Unpacks an update package: a gzip-compressed ustar archive of the program's installed files
// (regular files and directories only; every path stays inside the target). Any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace ombry::shell::updater {

// Extracts `archive` into the existing, empty directory `target`; each file is flushed to disk.
// On failure the target may hold part of the files: the caller removes it.
std::expected<void, std::string> extract_package(const std::filesystem::path& archive,
                                                 const std::filesystem::path& target);

}  // namespace ombry::shell::updater
