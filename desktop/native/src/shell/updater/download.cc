// The updater's transfers over the HTTP session. Worker threads, one session per transfer.
#include "shell/updater/download.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "net/http_session.h"

namespace ombry::shell::updater {
namespace {

using namespace std::chrono_literals;

// Runs one GET through a fresh HTTP session and passes the body piece by piece to a sink that
// counts the bytes and appends them to a string or writes them to a file. The sink records why it
// stopped, and the transfer turns that, the status and the announced length into one error text.
// The file variant opens its destination first, then transfers, flushes, closes, and removes the
// file after a failure.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The targets are borrowed, so the string or file must outlive the transfer. Each caller sets one
// of them.
struct Sink {
  std::size_t limit;
  std::size_t received = 0;
  bool over_limit = false;
  bool write_failed = false;
  std::string* text = nullptr;
  std::FILE* file = nullptr;

  bool take(std::string_view data) {
    // The piece that would pass the limit is refused whole: with limit 100 and 90 received, 20
    // more bytes leave `received` at 90. Reaching the limit exactly is allowed.
    if (received + data.size() > limit) {
      over_limit = true;
      return false;
    }
    received += data.size();
    if (text) text->append(data);
    if (file && std::fwrite(data.data(), 1, data.size(), file) != data.size()) write_failed = true;
    return !write_failed;
  }
};

// Redirects only to https, at most 5; a transfer that stalls for a minute ends.
net::GetSettings transfer_settings(std::optional<std::chrono::milliseconds> total_timeout) {
  return {.total_timeout = total_timeout,
          .connect_timeout = 15s,
          .stall_timeout = 60s,
          .max_redirects = 5,
          .redirects_to_http = false,
          .user_agent = "Ombry-Updater"};
}

std::expected<void, std::string> transfer(const std::string& url, Sink& sink,
                                          std::optional<std::chrono::milliseconds> total_timeout) {
  auto session = net::HttpSession::create(transfer_settings(total_timeout));
  if (!session) return std::unexpected("download of " + url + " failed: " + session.error());
  const auto answer = session->get(url, [&](std::string_view data) { return sink.take(data); });
  // Tested before `answer`, since a refusal by the sink may also surface as a failed request, and
  // this message is more exact.
  if (sink.over_limit) return std::unexpected("download of " + url + " is larger than allowed");
  if (!answer) return std::unexpected("download of " + url + " failed: " + answer.error());
  // The status is judged after the transfer, so the caller must discard whatever the sink took
  // from an error reply.
  if (answer->status < 200 || answer->status > 299) {
    return std::unexpected("download of " + url + " failed: HTTP " + std::to_string(answer->status));
  }
  if (answer->content_length && *answer->content_length != sink.received) {
    // libsoup ends such a body quietly where the connection closes early.
    return std::unexpected("download of " + url + " failed: cut off after " + std::to_string(sink.received) + " of " +
                           std::to_string(*answer->content_length) + " bytes");
  }
  return {};
}

}  // namespace

std::expected<std::string, std::string> fetch_text(const std::string& url, std::size_t limit) {
  std::string body;
  Sink sink{.limit = limit, .text = &body};
  if (auto done = transfer(url, sink, 60s); !done) return std::unexpected(done.error());
  return body;
}

std::expected<void, std::string> fetch_to_file(const std::string& url, const std::filesystem::path& destination,
                                               std::size_t limit) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(destination.c_str(), "wb"));
  if (!file) return std::unexpected("cannot write " + destination.string());
  Sink sink{.limit = limit, .file = file.get()};
  // No total timeout: a large package on a slow line may take as long as it needs while data keeps
  // coming.
  auto done = transfer(url, sink, std::nullopt);
  // FileCloser drops the result of fclose, so buffered bytes that cannot be written have to show
  // up here.
  const bool flushed = std::fflush(file.get()) == 0;
  file.reset();
  // A write failure replaces the transfer's own error, which it may have caused. A failed flush
  // counts only after a good transfer, so an earlier error is kept.
  if (sink.write_failed || (done && !flushed)) done = std::unexpected("cannot write " + destination.string());
  if (!done) {
    std::error_code ignored;
    std::filesystem::remove(destination, ignored);
  }
  return done;
}

}  // namespace ombry::shell::updater
