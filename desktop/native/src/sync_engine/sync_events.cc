// Payloads and emission of the engine's events. Any thread.
#include "sync_engine/sync_events.h"

namespace ombry::sync_engine {

std::string sync_status_payload(std::string_view status, std::int64_t pending) {
  // `status` is one of the fixed words above, so it needs no escaping.
  std::string payload = "{\"status\":\"";
  payload += status;
  payload += "\",\"pending\":";
  payload += std::to_string(pending);
  payload += '}';
  return payload;
}

void emit_sync_status(const shell::AppHandle& app, std::string_view status, std::int64_t pending) {
  app.emit(kSyncStatusEvent, sync_status_payload(status, pending));
}

void emit_sync_replay_request(const shell::AppHandle& app, std::int64_t pending) {
  app.emit(kSyncReplayRequestEvent, std::to_string(pending));
}

}  // namespace ombry::sync_engine
