// The engine's events to every window: `sync-status` and `sync-replay-request`. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/app_handle.h"

namespace ombry::sync_engine {

namespace sync_status {
inline constexpr std::string_view syncing = "syncing";
inline constexpr std::string_view synced = "synced";
inline constexpr std::string_view offline = "offline";
inline constexpr std::string_view error = "error";
}  // namespace sync_status

inline constexpr std::string_view kSyncStatusEvent = "sync-status";
inline constexpr std::string_view kSyncReplayRequestEvent = "sync-replay-request";

// {"status":...,"pending":...}: `status` first, unlike the ascending order of records.
std::string sync_status_payload(std::string_view status, std::int64_t pending);

void emit_sync_status(const shell::AppHandle& app, std::string_view status, std::int64_t pending);
// The payload is the bare count.
void emit_sync_replay_request(const shell::AppHandle& app, std::int64_t pending);

}  // namespace ombry::sync_engine
