// What a write killed half-way leaves in the file cache, removed at start: temporaries of
// write_file_atomically, and cached files whose row was never committed (the file is renamed into
// place before its row is inserted). Pending uploads may stand without a row (the page names them
// by their temporary id), so only their temporaries go. Start-up thread, before any command.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "local_store/db_pool.h"

namespace ombry::file_cache {

// The number of files removed, or the first error.
std::expected<std::size_t, std::string> remove_leftover_files(const std::filesystem::path& app_data_dir,
                                                              local_store::DbPool& pool);

}  // namespace ombry::file_cache
