// Connection pool over ombry.db: fixed size, check on take, lifetime and idle limits enforced by a
// clean-up thread. Thread-safe.
#include "local_store/db_pool.h"

#include <vector>

namespace ombry::local_store {

using Clock = std::chrono::steady_clock;
using Entry = PooledConnection::Entry;

struct PooledConnection::Core {
  std::filesystem::path file;
  PoolSettings settings;
  std::mutex mutex;
  std::condition_variable available;        // takers wait here
  std::condition_variable reaper_wake;      // the clean-up thread waits here
  std::deque<std::unique_ptr<Entry>> idle;  // most recently returned at the back
  std::size_t open_count = 0;               // idle + taken + being opened
  std::string last_error;
  bool stopping = false;

  bool expired(const Entry& entry, Clock::time_point now) const {
    return now - entry.opened >= settings.max_lifetime || now - entry.returned >= settings.idle_timeout;
  }

  // Opens one connection outside the lock; the caller has already counted it in open_count.
  std::unique_ptr<Entry> open_one() {
    auto connection = Connection::open(file);
    const std::lock_guard lock(mutex);
    if (!connection) {
      --open_count;
      last_error = connection.error();
      available.notify_all();
      return nullptr;
    }
    const auto now = Clock::now();
    return std::make_unique<Entry>(Entry{std::move(*connection), now, now});
  }

  // Called without the lock: the connection belongs to the caller alone.
  std::expected<void, std::string> check(Connection& connection) const {
    return settings.check ? settings.check(connection) : connection.execute_batch("");
  }

  void give_back(std::unique_ptr<Entry> entry) {
    const std::lock_guard lock(mutex);
    entry->returned = Clock::now();
    idle.push_back(std::move(entry));
    available.notify_one();
  }

  std::string timeout_message() const {
    return last_error.empty() ? std::string(kPoolTimeoutMessage) : std::string(kPoolTimeoutMessage) + ": " + last_error;
  }
};

PooledConnection::~PooledConnection() {
  if (entry_ && core_) core_->give_back(std::move(entry_));
}

PooledConnection& PooledConnection::operator=(PooledConnection&& other) noexcept {
  if (this != &other) {
    // Give back what this one holds first, so the pool keeps its count.
    if (entry_ && core_) core_->give_back(std::move(entry_));
    core_ = std::move(other.core_);
    entry_ = std::move(other.entry_);
  }
  return *this;
}

DbPool::DbPool(std::shared_ptr<Core> core) : core_(std::move(core)) {
  reaper_ = std::thread([this] { reap_loop(); });
}

DbPool::~DbPool() {
  {
    const std::lock_guard lock(core_->mutex);
    core_->stopping = true;
  }
  core_->reaper_wake.notify_all();
  if (reaper_.joinable()) reaper_.join();
}

const std::filesystem::path& DbPool::file() const { return core_->file; }

std::expected<std::shared_ptr<DbPool>, std::string> DbPool::create(std::filesystem::path file, PoolSettings settings) {
  auto core = std::make_shared<Core>();
  core->file = std::move(file);
  core->settings = settings;
  const auto deadline = Clock::now() + settings.connection_timeout;
  // Failed opens are retried until the wait runs out, as for a take.
  while (core->open_count < settings.max_size) {
    {
      const std::lock_guard lock(core->mutex);
      ++core->open_count;
    }
    if (auto entry = core->open_one()) {
      const std::lock_guard lock(core->mutex);
      core->idle.push_back(std::move(entry));
      continue;
    }
    if (Clock::now() >= deadline) return std::unexpected(core->timeout_message());
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(50), deadline - Clock::now()));
  }
  return std::shared_ptr<DbPool>(new DbPool(std::move(core)));
}

std::expected<PooledConnection, std::string> DbPool::get() {
  Core& core = *core_;
  const auto deadline = Clock::now() + core.settings.connection_timeout;
  std::unique_lock lock(core.mutex);
  for (;;) {
    if (!core.idle.empty()) {
      auto entry = std::move(core.idle.back());
      core.idle.pop_back();
      const bool expired = core.expired(*entry, Clock::now());
      lock.unlock();
      if (!expired) {
        auto checked = core.check(entry->connection);
        if (checked) return PooledConnection(core_, std::move(entry));
        lock.lock();
        core.last_error = std::move(checked.error());
        lock.unlock();
      }
      entry.reset();  // closed outside the lock
      lock.lock();
      --core.open_count;
      continue;
    }
    if (core.open_count < core.settings.max_size) {
      ++core.open_count;
      lock.unlock();
      if (auto entry = core.open_one()) return PooledConnection(core_, std::move(entry));
      lock.lock();
      if (Clock::now() >= deadline) return std::unexpected(core.timeout_message());
      // Opening failed: back off briefly rather than spin on a broken file.
      core.available.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(50)));
      continue;
    }
    if (core.available.wait_until(lock, deadline) == std::cv_status::timeout && core.idle.empty() &&
        core.open_count >= core.settings.max_size) {
      return std::unexpected(core.timeout_message());
    }
  }
}

void DbPool::reap_loop() {
  Core& core = *core_;
  std::unique_lock lock(core.mutex);
  while (!core.stopping) {
    core.reaper_wake.wait_for(lock, core.settings.reaper_interval);
    if (core.stopping) break;
    std::vector<std::unique_ptr<Entry>> closing;
    const auto now = Clock::now();
    for (auto it = core.idle.begin(); it != core.idle.end();) {
      if (core.expired(**it, now)) {
        closing.push_back(std::move(*it));
        it = core.idle.erase(it);
        --core.open_count;
      } else {
        ++it;
      }
    }
    // Keep the pool at its size: replace what was closed.
    const std::size_t missing = core.settings.max_size - core.open_count;
    core.open_count += missing;
    lock.unlock();
    closing.clear();
    for (std::size_t i = 0; i < missing; ++i) {
      if (auto entry = core.open_one()) core.give_back(std::move(entry));
    }
    lock.lock();
  }
}

}  // namespace ombry::local_store
