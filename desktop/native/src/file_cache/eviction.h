// Keeps the file cache under its size limit by removing the least recently used cached files.
// Command thread (takes pooled connections one after the other).
#pragma once

#include <cstdint>
#include <filesystem>

#include "local_store/db_pool.h"

namespace ombry::file_cache {

// Above this total of size_bytes the eviction starts ...
inline constexpr std::int64_t kMaxCacheBytes = 524'288'000;
// ... and frees cached files, oldest cached_at first, until the total is down to this.
inline constexpr std::int64_t kEvictionTargetBytes = 419'430'400;

// Pending uploads count in the total but are never removed. Reports nothing: every failure ends
// the eviction or is skipped. Logs the freed byte count when it freed anything.
void evict_file_cache_if_needed(local_store::DbPool& db, const std::filesystem::path& app_data_dir);

}  // namespace ombry::file_cache
