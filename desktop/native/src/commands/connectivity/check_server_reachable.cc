// The reachability check. Worker threads.
#include "commands/connectivity/check_server_reachable.h"

#include <chrono>

#include "sync_engine/health_probe.h"

namespace ombry::commands::connectivity {

// Creates an HTTP client with a five second limit for this one call, then probes the URL; without
// a client the answer is false.
bool check_server_reachable(std::string server_url) {
  auto client = sync_engine::HttpClient::create(std::chrono::seconds(5));
  return client && sync_engine::probe_health(*client, server_url);
}

}  // namespace ombry::commands::connectivity
