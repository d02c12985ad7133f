// Bodies of the file cache commands: cached copies of service files and pending uploads under
// <data dir>/files, indexed by the cached_files table. Command thread.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "local_store/db_pool.h"
#include "shell/app_handle.h"

namespace ombry::commands::files {

using local_store::DbPool;
using shell::AppHandle;

// Writes the decoded bytes to files/<stored name>, replaces the row, then evicts if needed.
std::expected<void, std::string> cache_file_data(const AppHandle& app, DbPool& db, std::string file_id,
                                                 std::string data_base64, std::string filename,
                                                 std::string content_type, std::string server_url);

// Writes the decoded bytes to files/pending/<stored name> and replaces the row; no eviction.
std::expected<void, std::string> save_pending_upload(const AppHandle& app, DbPool& db, std::string temp_id,
                                                     std::string data_base64, std::string filename,
                                                     std::string content_type);

// The bytes of any row's file as padded standard base64.
std::expected<std::string, std::string> read_pending_upload(const AppHandle& app, DbPool& db, std::string temp_id);

// Removes the file and the row; an unknown id is not an error.
std::expected<void, std::string> delete_pending_upload(const AppHandle& app, DbPool& db, std::string temp_id);

// {"file_count":N,"max_bytes":524288000,"total_bytes":N}
std::expected<std::string, std::string> get_file_cache_stats(DbPool& db);

std::expected<void, std::string> evict_file_cache(const AppHandle& app, DbPool& db);

// Rewrites the cached copies of pages only: no dirty flag, no queue entry. Returns the number of
// pages the statement matched.
std::expected<std::int64_t, std::string> rewrite_file_urls_in_pages(DbPool& db, std::string old_url,
                                                                    std::string new_url);

}  // namespace ombry::commands::files
