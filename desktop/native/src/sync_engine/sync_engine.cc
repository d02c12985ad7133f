// The background sync engine (its loop comes with the offline sync work).
#include "sync_engine/sync_engine.h"

namespace ombry::sync_engine {

void run_sync_engine_thread(shell::AppHandle) {}

}  // namespace ombry::sync_engine
