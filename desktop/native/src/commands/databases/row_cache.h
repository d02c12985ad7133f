// Commands caching the rows of a database and editing them locally; each local edit marks its
// row dirty and queues one entry for replay. Command thread.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "local_store/db_pool.h"

namespace ombry::commands::databases {

using local_store::DbPool;

// Removes the database's clean rows, then caches the listed ones clean (replacing any cached row
// of the same id, dirty or not, in any database).
std::expected<void, std::string> cache_database_rows(DbPool& db, std::string database_id, std::string rows);
std::expected<std::string, std::string> get_cached_database_rows(DbPool& db, std::string database_id);
// Stores `cells` as received; queues the parsed cells ({} when they are not valid JSON).
std::expected<std::string, std::string> create_row_locally(DbPool& db, std::string row_id, std::string database_id,
                                                           std::string cells, std::string created_by);
// Merges the top-level keys of `cells` into the stored cells; queues the argument cells. `base`
// (JSON text of an object: what the change started from and when it was made) rides along in the
// queue entry for the replay to weigh against changes made elsewhere; anything else is left out.
std::expected<std::string, std::string> update_row_locally(DbPool& db, std::string database_id, std::string row_id,
                                                           std::string cells, std::optional<double> position,
                                                           std::optional<std::string> base);
std::expected<void, std::string> delete_row_locally(DbPool& db, std::string database_id, std::string row_id,
                                                    std::optional<std::string> base);

}  // namespace ombry::commands::databases
