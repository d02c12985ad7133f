// Health probe over libcurl. Any thread, one client per thread at a time.
#include "sync_engine/health_probe.h"

#include <mutex>

namespace ombry::sync_engine {
namespace {

struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct PartFree {
  void operator()(char* part) const { curl_free(part); }
};

std::size_t drop_body(char*, std::size_t size, std::size_t count, void*) { return size * count; }

bool global_init() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result == CURLE_OK;
}

}  // namespace

std::string health_url(std::string_view base_url) {
  while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
  return std::string(base_url) + "/api/v1/health";
}

bool is_probe_url(const std::string& url) {
  const std::unique_ptr<CURLU, UrlCleanup> parsed(curl_url());
  if (!parsed) return false;
  // No scheme guessing: text without a scheme is not a URL.
  if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* scheme_part = nullptr;
  char* host_part = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme_part, 0) != CURLUE_OK) return false;
  const std::unique_ptr<char, PartFree> scheme(scheme_part);
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &host_part, 0) != CURLUE_OK) return false;
  const std::unique_ptr<char, PartFree> host(host_part);
  const std::string_view scheme_text(scheme.get());
  return (scheme_text == "http" || scheme_text == "https") && host && *host != '\0';
}

std::expected<HttpClient, std::string> HttpClient::create(std::optional<std::chrono::milliseconds> total_timeout) {
  if (!global_init()) return std::unexpected(std::string("libcurl could not be initialised"));
  CURL* handle = curl_easy_init();
  if (!handle) return std::unexpected(std::string("libcurl could not create a client"));
  HttpClient client(handle);
  const bool configured = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                          curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
                          curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
                          curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
                          curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
                          curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
                          curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &drop_body) == CURLE_OK &&
                          (!total_timeout || curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                                                              static_cast<long>(total_timeout->count())) == CURLE_OK);
  if (!configured) return std::unexpected(std::string("libcurl rejected the client settings"));
  return client;
}

std::expected<long, std::string> HttpClient::get_status(const std::string& url) {
  if (!is_probe_url(url)) return std::unexpected("not an http or https URL: " + url);
  if (const CURLcode set = curl_easy_setopt(handle_.get(), CURLOPT_URL, url.c_str()); set != CURLE_OK) {
    return std::unexpected(std::string(curl_easy_strerror(set)));
  }
  if (const CURLcode done = curl_easy_perform(handle_.get()); done != CURLE_OK) {
    return std::unexpected(std::string(curl_easy_strerror(done)));
  }
  long status = 0;
  curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
  return status;
}

bool probe_health(HttpClient& client, std::string_view base_url) {
  const auto status = client.get_status(health_url(base_url));
  return status && *status >= 200 && *status <= 299;
}

}  // namespace ombry::sync_engine
