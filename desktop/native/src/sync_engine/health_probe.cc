// Health probe over the HTTP session. Any thread, each client on the thread that made it.
#include "sync_engine/health_probe.h"

namespace ombry::sync_engine {

std::string health_url(std::string_view base_url) {
  while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
  return std::string(base_url) + "/api/v1/health";
}

bool is_probe_url(const std::string& url) { return net::is_http_url(url); }

std::expected<HttpClient, std::string> HttpClient::create(std::optional<std::chrono::milliseconds> total_timeout) {
  // The session's defaults: redirects to http or https, at most 10.
  net::GetSettings settings;
  settings.total_timeout = total_timeout;
  auto session = net::HttpSession::create(std::move(settings));
  if (!session) return std::unexpected(session.error());
  return HttpClient(std::move(*session));
}

std::expected<long, std::string> HttpClient::get_status(const std::string& url) {
  const auto answer = session_.get(url, [](std::string_view) { return true; });
  if (!answer) return std::unexpected(answer.error());
  return static_cast<long>(answer->status);
}

bool probe_health(HttpClient& client, std::string_view base_url) {
  const auto status = client.get_status(health_url(base_url));
  return status && *status >= 200 && *status <= 299;
}

}  // namespace ombry::sync_engine
