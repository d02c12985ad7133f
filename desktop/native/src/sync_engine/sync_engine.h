// The background sync engine. Its thread runs for the life of the process.
#pragma once

#include "shell/app_handle.h"

namespace ombry::sync_engine {

// Body of the engine's thread: pauses, probes the service, reports status and asks for replays.
void run_sync_engine_thread(shell::AppHandle app);

}  // namespace ombry::sync_engine
