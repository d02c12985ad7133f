// The file cache's logger. It has no sink until one is attached, so its records go nowhere by
// default. Any thread.
#pragma once

#include <memory>

#include <spdlog/logger.h>

namespace ombry::file_cache {

inline constexpr const char* kLoggerName = "ombry_desktop_lib::file_cache";

// Created and registered with spdlog on first use; spdlog::get(kLoggerName) finds it afterwards.
const std::shared_ptr<spdlog::logger>& file_cache_logger();

}  // namespace ombry::file_cache
