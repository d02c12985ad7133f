// Opens ombry.db in the application data directory with its schema. Called once at start-up.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "local_store/db_pool.h"

namespace ombry::local_store {

inline constexpr const char* kDatabaseFileName = "ombry.db";

// Creates the directory, opens the pool over <dir>/ombry.db, sets WAL and creates the schema.
std::expected<std::shared_ptr<DbPool>, std::string> open_local_database(const std::filesystem::path& app_data_dir,
                                                                        PoolSettings settings = {});

}  // namespace ombry::local_store
