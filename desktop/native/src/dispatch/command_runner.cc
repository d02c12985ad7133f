// Command thread and asynchronous workers. submit/post/open from any thread; bodies run on the
// command thread or a worker.
#include "dispatch/command_runner.h"

namespace ombry {

// Feeds one command thread and a set of workers, each side from its own TaskQueue. An invocation
// waits its turn on the command queue, where run_invocation looks up the name and either runs the
// handler or passes an asynchronous one to the worker queue. The command queue holds its tasks
// until open, while the worker queue is open from construction and is filled only from the command
// thread.
void CommandRunner::TaskQueue::push(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

bool CommandRunner::TaskQueue::pop(std::function<void()>& task) {
  std::unique_lock lock(mutex_);
  // Checked again under the lock after every wake-up, so a worker whose task was taken by another
  // goes back to waiting.
  ready_.wait(lock, [this] { return stopped_ || (open_ && !tasks_.empty()); });
  if (stopped_) return false;
  task = std::move(tasks_.front());
  tasks_.pop_front();
  return true;
}

void CommandRunner::TaskQueue::open() {
  {
    const std::lock_guard lock(mutex_);
    open_ = true;
  }
  // Pushes made before opening spent their notifications on a closed queue, so the waiters are
  // woken again here.
  ready_.notify_all();
}

void CommandRunner::TaskQueue::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  ready_.notify_all();
}

CommandRunner::CommandRunner(CommandTable table, AppHandle app, std::size_t workers)
    : table_(std::move(table)), app_(std::move(app)) {
  // The pointers lead into table_, which must not change from here on. The map is complete before
  // the threads start and is then only read, so lookups need no lock.
  for (const Command& command : table_) commands_.emplace(std::string(command.name), &command);
  worker_queue_.open();
  const auto drain = [](TaskQueue& queue) {
    std::function<void()> task;
    while (queue.pop(task)) task();
  };
  command_thread_ = std::thread(drain, std::ref(command_queue_));
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back(drain, std::ref(worker_queue_));
}

CommandRunner::~CommandRunner() {
  // Both queues stop before the first join, since a thread idle in pop returns only once stopped.
  command_queue_.stop();
  worker_queue_.stop();
  command_thread_.join();
  for (auto& worker : workers_) worker.join();
}

void CommandRunner::submit(std::string name, Payload payload, Reply reply) {
  command_queue_.push([this, name = std::move(name), payload = std::move(payload), reply = std::move(reply)]() mutable {
    run_invocation(name, std::move(payload), std::move(reply));
  });
}

void CommandRunner::submit(std::string name, PayloadMaker make, Reply reply) {
  command_queue_.push([this, name = std::move(name), make = std::move(make), reply = std::move(reply)]() mutable {
    auto payload = make();
    if (!payload) {
      reply(std::unexpected(std::move(payload.error())));
      return;
    }
    run_invocation(name, std::move(*payload), std::move(reply));
  });
}

void CommandRunner::run_invocation(const std::string& name, Payload payload, Reply reply) {
  const auto it = commands_.find(name);
  if (it == commands_.end()) {
    reply(std::unexpected(dispatch::not_found_message(name)));
    return;
  }
  const Command& command = *it->second;
  if (command.asynchronous) {
    // The command thread goes on without waiting, so a later command may reply first.
    worker_queue_.push([this, &command, payload = std::move(payload), reply = std::move(reply)]() mutable {
      reply(command.handler(app_, payload));
    });
    return;
  }
  reply(command.handler(app_, payload));
}

void CommandRunner::post(std::function<void()> task) { command_queue_.push(std::move(task)); }

void CommandRunner::open() { command_queue_.open(); }

}  // namespace ombry
