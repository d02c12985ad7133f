// Runs invocations on one dedicated command thread, one at a time in arrival order, and the
// asynchronous commands on worker threads. Nothing runs before open(), which start-up calls once
// the setup hook has returned. submit/post/open may be called from any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "dispatch/command_table.h"

namespace ombry {

class CommandRunner {
 public:
  // Called exactly once per invocation, on the command thread or a worker thread.
  using Reply = std::function<void(Answer)>;
  using PayloadMaker = ombry::PayloadMaker;

  CommandRunner(CommandTable table, AppHandle app, std::size_t workers = 4);
  ~CommandRunner();
  CommandRunner(const CommandRunner&) = delete;
  CommandRunner& operator=(const CommandRunner&) = delete;

  // Queues one invocation. A name that matches no command (byte for byte) is rejected with the
  // framework's "not found" message.
  void submit(std::string name, Payload payload, Reply reply);
  // The same, with the payload made in the invocation's turn on the command thread: a message of
  // megabytes is parsed there rather than on the caller's thread.
  void submit(std::string name, PayloadMaker make, Reply reply);
  // Queues other work that must not overlap a command (the local file scheme).
  void post(std::function<void()> task);
  void open();

  bool has_command(std::string_view name) const { return commands_.contains(name); }
  const AppHandle& app() const { return app_; }

 private:
  class TaskQueue {
   public:
    void push(std::function<void()> task);
    // Blocks until a task is there (and the queue is open) or the queue is stopped.
    bool pop(std::function<void()>& task);
    void open();
    void stop();

   private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    bool open_ = false;
    bool stopped_ = false;
  };

  // On the command thread.
  void run_invocation(const std::string& name, Payload payload, Reply reply);

  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  CommandTable table_;
  std::unordered_map<std::string, const Command*, StringHash, std::equal_to<>> commands_;
  AppHandle app_;
  TaskQueue command_queue_;
  TaskQueue worker_queue_;
  std::thread command_thread_;
  std::vector<std::thread> workers_;
};

}  // namespace ombry
