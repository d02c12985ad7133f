// Page edits made offline: each writes the cache, marks the page dirty (create, update) and queues
// one entry for the replay. Command thread.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "local_store/db_pool.h"

namespace ombry::commands::pages {

using local_store::DbPool;

std::expected<std::string, std::string> create_page_locally(DbPool& db, std::string page_id, std::string workspace_id,
                                                            std::string title, std::string icon,
                                                            std::optional<std::string> parent_id,
                                                            std::string created_by);
std::expected<std::string, std::string> update_page_locally(DbPool& db, std::string page_id, std::string params);
std::expected<void, std::string> delete_page_locally(DbPool& db, std::string page_id);

}  // namespace ombry::commands::pages
