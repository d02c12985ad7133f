// libcurl transfers of the updater. Worker threads.
#include "shell/updater/download.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace ombry::shell::updater {
namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct Sink {
  std::size_t limit;
  std::size_t received = 0;
  bool over_limit = false;
  std::string* text = nullptr;
  std::FILE* file = nullptr;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  if (sink.received + bytes > sink.limit) {
    sink.over_limit = true;
    return 0;  // aborts the transfer
  }
  sink.received += bytes;
  if (sink.text) sink.text->append(data, bytes);
  if (sink.file && std::fwrite(data, 1, bytes, sink.file) != bytes) return 0;
  return bytes;
}

CurlHandle make_handle(const std::string& url, Sink& sink, long total_timeout_s) {
  static std::once_flag global;
  std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CurlHandle handle(curl_easy_init());
  if (!handle) return handle;
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, total_timeout_s);
  // A stalled transfer ends after a minute below 1 byte/s.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Ombry-Updater");
  return handle;
}

std::expected<void, std::string> perform(CURL* handle, const std::string& url, const Sink& sink) {
  const CURLcode code = curl_easy_perform(handle);
  if (sink.over_limit) return std::unexpected("download of " + url + " is larger than allowed");
  if (code != CURLE_OK) return std::unexpected("download of " + url + " failed: " + curl_easy_strerror(code));
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299)
    return std::unexpected("download of " + url + " failed: HTTP " + std::to_string(status));
  curl_off_t expected = -1;
  curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
  if (expected >= 0 && static_cast<curl_off_t>(sink.received) != expected) {
    return std::unexpected("download of " + url + " was cut off");
  }
  return {};
}

}  // namespace

std::expected<std::string, std::string> fetch_text(const std::string& url, std::size_t limit) {
  std::string body;
  Sink sink{.limit = limit, .text = &body};
  const CurlHandle handle = make_handle(url, sink, 60L);
  if (!handle) return std::unexpected(std::string("libcurl could not be initialised"));
  if (auto done = perform(handle.get(), url, sink); !done) return std::unexpected(done.error());
  return body;
}

std::expected<void, std::string> fetch_to_file(const std::string& url, const std::filesystem::path& destination,
                                               std::size_t limit) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(destination.c_str(), "wb"));
  if (!file) return std::unexpected("cannot write " + destination.string());
  Sink sink{.limit = limit, .file = file.get()};
  const CurlHandle handle = make_handle(url, sink, 0L);
  auto done =
      handle ? perform(handle.get(), url, sink) : std::unexpected(std::string("libcurl could not be initialised"));
  const bool flushed = std::fflush(file.get()) == 0;
  file.reset();
  if (done && !flushed) done = std::unexpected("cannot write " + destination.string());
  if (!done) {
    std::error_code ignored;
    std::filesystem::remove(destination, ignored);
  }
  return done;
}

}  // namespace ombry::shell::updater
