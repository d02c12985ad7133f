// Commands editing a cached database's properties and views locally; each edit queues one entry
// for replay. Command thread.
#pragma once

#include <expected>
#include <string>

#include "local_store/db_pool.h"

namespace ombry::commands::databases {

using local_store::DbPool;

// The creates store `config` as received and answer the record built from their arguments.
std::expected<std::string, std::string> create_property_locally(DbPool& db, std::string property_id,
                                                                std::string database_id, std::string name,
                                                                std::string property_type, std::string config);
// Applies string `name`, string `type` and any `config` of `params`; queues `params` whole.
std::expected<std::string, std::string> update_property_locally(DbPool& db, std::string database_id,
                                                                std::string property_id, std::string params);
std::expected<void, std::string> delete_property_locally(DbPool& db, std::string database_id, std::string property_id);

std::expected<std::string, std::string> create_view_locally(DbPool& db, std::string view_id, std::string database_id,
                                                            std::string name, std::string view_type, std::string config,
                                                            std::string created_by);
// Sets updated_at and applies string `name` and any `config` of `params`; a view's type never
// changes locally. Queues `params` whole.
std::expected<std::string, std::string> update_view_locally(DbPool& db, std::string database_id, std::string view_id,
                                                            std::string params);
std::expected<void, std::string> delete_view_locally(DbPool& db, std::string database_id, std::string view_id);

}  // namespace ombry::commands::databases
