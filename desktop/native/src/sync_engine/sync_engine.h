// The background sync engine: after each pause it counts the queue, probes the service, reports
// `sync-status` and asks the web application to replay the queue. Runs on a thread of its own
// for the life of the process; one SyncEngine per thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>

#include "shell/app_handle.h"

namespace ombry::sync_engine {

class HttpClient;

class SyncEngine {
 public:
  static constexpr std::chrono::milliseconds kCyclePause = std::chrono::seconds(15);
  static constexpr std::chrono::milliseconds kReplayWait = std::chrono::seconds(5);
  static constexpr std::chrono::milliseconds kProbeTimeout = std::chrono::seconds(10);

  // `cycle_pause` runs from the end of one cycle to the start of the next; `replay_wait` from a
  // replay request to the recount.
  SyncEngine(shell::AppHandle app, std::string base_url, std::chrono::milliseconds cycle_pause,
             std::chrono::milliseconds replay_wait);
  SyncEngine(const SyncEngine&) = delete;
  SyncEngine& operator=(const SyncEngine&) = delete;

  // Cycles until `stop` is requested; the program never requests it. Returns early only when no
  // HTTP client can be built.
  void run(std::stop_token stop = {});

 private:
  void cycle(HttpClient& client, std::stop_token stop);
  // False when stopped during the pause.
  bool pause(std::chrono::milliseconds duration, std::stop_token stop);

  shell::AppHandle app_;
  std::string base_url_;
  std::chrono::milliseconds cycle_pause_;
  std::chrono::milliseconds replay_wait_;
  std::mutex pause_mutex_;
  std::condition_variable_any pause_wake_;
};

// Body of the engine's thread, with the build's service URL and the program's pauses.
void run_sync_engine_thread(shell::AppHandle app);

}  // namespace ombry::sync_engine
