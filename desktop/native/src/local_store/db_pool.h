// Connection pool over ombry.db. Thread-safe: any thread may take connections; each taken
// connection is used by that thread alone until it is given back (dropped).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "local_store/sqlite.h"

namespace ombry::local_store {

struct PoolSettings {
  std::size_t max_size = 5;
  std::chrono::milliseconds connection_timeout = std::chrono::seconds(30);
  std::chrono::milliseconds max_lifetime = std::chrono::minutes(30);
  std::chrono::milliseconds idle_timeout = std::chrono::minutes(10);
  std::chrono::milliseconds reaper_interval = std::chrono::seconds(30);
  // Run on every take; a connection that fails it is discarded and another taken. Empty means
  // the standard check, an empty statement batch.
  std::function<std::expected<void, std::string>(Connection&)> check;
};

inline constexpr const char* kPoolTimeoutMessage = "timed out waiting for connection";

class DbPool;

// A connection taken from the pool; dropping it gives the connection back.
class PooledConnection {
 public:
  PooledConnection(PooledConnection&&) noexcept = default;
  PooledConnection& operator=(PooledConnection&& other) noexcept;
  ~PooledConnection();

  Connection& operator*() { return entry_->connection; }
  Connection* operator->() { return &entry_->connection; }

 private:
  friend class DbPool;

 public:
  struct Entry {
    Connection connection;
    std::chrono::steady_clock::time_point opened;
    std::chrono::steady_clock::time_point returned;
  };
  struct Core;

 private:
  PooledConnection(std::shared_ptr<Core> core, std::unique_ptr<Entry> entry)
      : core_(std::move(core)), entry_(std::move(entry)) {}
  std::shared_ptr<Core> core_;
  std::unique_ptr<Entry> entry_;
};

class DbPool {
 public:
  // Opens max_size connections, waiting up to connection_timeout for them.
  static std::expected<std::shared_ptr<DbPool>, std::string> create(std::filesystem::path file,
                                                                    PoolSettings settings = {});
  ~DbPool();
  DbPool(const DbPool&) = delete;
  DbPool& operator=(const DbPool&) = delete;

  // Waits up to connection_timeout; then fails with "timed out waiting for connection", followed
  // by ": " and the last connection error when there was one.
  std::expected<PooledConnection, std::string> get();

  const std::filesystem::path& file() const;

 private:
  using Core = PooledConnection::Core;
  explicit DbPool(std::shared_ptr<Core> core);
  void reap_loop();
  std::shared_ptr<Core> core_;
  std::thread reaper_;
};

}  // namespace ombry::local_store
