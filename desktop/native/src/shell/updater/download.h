// HTTP(S) GETs for the updater: the manifest into memory, the package into a file.
// Blocking; call from a worker thread, never the main loop.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace ombry::shell::updater {

// The body of a 2xx reply, at most `limit` bytes.
std::expected<std::string, std::string> fetch_text(const std::string& url, std::size_t limit);

// Writes the body of a 2xx reply to `destination` (created or truncated). A reply cut short,
// a non-2xx status or more than `limit` bytes is an error; the partial file is removed.
std::expected<void, std::string> fetch_to_file(const std::string& url, const std::filesystem::path& destination,
                                               std::size_t limit);

}  // namespace ombry::shell::updater
