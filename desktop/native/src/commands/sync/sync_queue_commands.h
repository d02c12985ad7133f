// The sync queue commands: list, count and extend the queue, settle replayed entries, compact
// records created and deleted while offline. Command thread (each body takes its own connection).
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "local_store/db_pool.h"

namespace ombry::commands::sync {

using local_store::DbPool;

// Compact JSON array of every entry, oldest first; `payload` stays the stored text.
std::expected<std::string, std::string> get_sync_queue_entries(DbPool& db);
std::expected<std::int64_t, std::string> get_sync_queue_count(DbPool& db);
// Stores the entry as given (nothing is checked) and returns its id.
std::expected<std::int64_t, std::string> enqueue_sync_entry(DbPool& db, std::string operation, std::string entity_type,
                                                            std::string entity_id, std::string payload);
std::expected<void, std::string> delete_sync_queue_entry(DbPool& db, std::int64_t entry_id);
std::expected<void, std::string> mark_sync_entry_failed(DbPool& db, std::int64_t entry_id, std::string error);
// Only "page" and "row" (byte for byte) have a dirty flag; other types change nothing.
std::expected<void, std::string> clear_dirty_flag(DbPool& db, std::string entity_type, std::string entity_id);
// Removes every entry of each (type, id) that was both created and deleted while offline, and its
// local record; returns the number of queue entries deleted.
std::expected<std::int64_t, std::string> compact_sync_queue(DbPool& db);

}  // namespace ombry::commands::sync
