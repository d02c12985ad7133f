// The sync engine's loop. Engine thread.
#include "sync_engine/sync_engine.h"

#include <spdlog/spdlog.h>

#include "local_store/db_pool.h"
#include "sync_engine/engine_queue.h"
#include "sync_engine/health_probe.h"
#include "sync_engine/sync_events.h"

namespace ombry::sync_engine {

SyncEngine::SyncEngine(shell::AppHandle app, std::string base_url, std::chrono::milliseconds cycle_pause,
                       std::chrono::milliseconds replay_wait)
    : app_(std::move(app)), base_url_(std::move(base_url)), cycle_pause_(cycle_pause), replay_wait_(replay_wait) {}

void SyncEngine::run(std::stop_token stop) {
  // One client for every probe, so its connections to the service are reused.
  auto client = HttpClient::create(kProbeTimeout);
  if (!client) client = HttpClient::create(std::nullopt);
  if (!client) {
    spdlog::error("sync engine stopped: no HTTP client: {}", client.error());
    return;
  }
  while (!stop.stop_requested()) cycle(*client, stop);
}

void SyncEngine::cycle(HttpClient& client, std::stop_token stop) {
  if (!pause(cycle_pause_, stop)) return;
  // Held for this cycle only; the connections themselves are taken per step.
  const auto pool = app_.state().get<local_store::DbPool>();
  if (!pool) return;

  const std::int64_t pending = count_sync_queue(*pool);
  if (!probe_health(client, base_url_)) {
    emit_sync_status(app_, sync_status::offline, pending);
    return;
  }
  if (pending == 0) {
    emit_sync_status(app_, sync_status::synced, 0);
    return;
  }

  compact_queue_in_engine(*pool);
  const std::int64_t n = count_sync_queue(*pool);
  if (n == 0) {
    emit_sync_status(app_, sync_status::synced, 0);
    return;
  }
  emit_sync_status(app_, sync_status::syncing, n);
  emit_sync_replay_request(app_, n);
  if (!pause(replay_wait_, stop)) return;

  // The replay runs meanwhile on the command thread; whatever is left now is its result.
  const std::int64_t m = count_sync_queue(*pool);
  if (m == 0) {
    emit_sync_status(app_, sync_status::synced, 0);
  } else if (m < n) {
    emit_sync_status(app_, sync_status::syncing, m);
  } else {
    emit_sync_status(app_, sync_status::error, m);
  }
}

bool SyncEngine::pause(std::chrono::milliseconds duration, std::stop_token stop) {
  std::unique_lock lock(pause_mutex_);
  // Nothing but a stop request wakes the pause early.
  pause_wake_.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

void run_sync_engine_thread(shell::AppHandle app) {
  SyncEngine engine(std::move(app), OMBRY_API_URL, SyncEngine::kCyclePause, SyncEngine::kReplayWait);
  engine.run();
}

}  // namespace ombry::sync_engine
