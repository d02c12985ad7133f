// The service's health probe: the URL it goes to and a small HTTP client that reports only the
// answer's status. A client belongs to the thread that made it; building one is thread-safe.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_session.h"

namespace ombry::sync_engine {

// `base_url` without its trailing '/'s, followed by "/api/v1/health".
std::string health_url(std::string_view base_url);

// True for an absolute http or https URL with a host; anything else is never sent.
bool is_probe_url(const std::string& url);

class HttpClient {
 public:
  // No time-out when `total_timeout` is empty.
  static std::expected<HttpClient, std::string> create(std::optional<std::chrono::milliseconds> total_timeout);

  // GET without headers or body of our own; the body of the answer is dropped. The status of the
  // answer, or why none came. Connections stay open for the next request.
  std::expected<long, std::string> get_status(const std::string& url);

 private:
  explicit HttpClient(net::HttpSession session) : session_(std::move(session)) {}
  net::HttpSession session_;
};

// One probe of `base_url`'s health endpoint: true only for an answer from 200 to 299.
bool probe_health(HttpClient& client, std::string_view base_url);

}  // namespace ombry::sync_engine
