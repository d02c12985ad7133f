// The file cache's logger. Any thread.
#include "file_cache/file_cache_log.h"

#include <spdlog/spdlog.h>

namespace ombry::file_cache {

const std::shared_ptr<spdlog::logger>& file_cache_logger() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    // A logger already registered under this name is reused, because registering a duplicate name
    // throws; the static initialiser runs once even when threads race here.
    if (auto existing = spdlog::get(kLoggerName)) return existing;
    auto created = std::make_shared<spdlog::logger>(kLoggerName);
    created->set_level(spdlog::level::info);
    spdlog::register_logger(created);
    return created;
  }();
  return logger;
}

}  // namespace ombry::file_cache
