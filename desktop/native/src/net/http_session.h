// Plain GETs over libsoup for the health probe and the updater: deadlines for the whole GET and
// for each connection, redirects followed by our own rules, the proxies of the environment, TLS
// checked against the system's certificates (never turned off), and the body handed on in pieces.
// A session is created, used and dropped on one thread; each thread makes its own (libsoup lets
// only the sending calls cross threads, which we do not need).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ombry::net {

struct GetSettings {
  // The whole GET: connections, redirects and the body. None when empty.
  std::optional<std::chrono::milliseconds> total_timeout{};
  // Each new connection, up to its request being written (proxy and TLS included).
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(300)};
  // One read or write that waits this long ends the GET. None when empty.
  std::optional<std::chrono::seconds> stall_timeout{};
  int max_redirects = 10;
  bool redirects_to_http = true;  // false: a redirect may lead only to an https URL
  std::string user_agent{};       // empty: no User-Agent header
};

// The final answer after the redirects.
struct Answer {
  unsigned status = 0;
  std::optional<std::uint64_t> content_length;  // as announced
  std::uint64_t body_bytes = 0;                 // as received
};

// Takes each piece of the final answer's body in order; false stops the GET.
using BodySink = std::function<bool(std::string_view)>;

// True for an absolute http or https URL with a host; nothing else is ever sent.
bool is_http_url(const std::string& url);

class HttpSession {
 public:
  static std::expected<HttpSession, std::string> create(GetSettings settings);
  ~HttpSession();
  HttpSession(HttpSession&&) noexcept;
  HttpSession& operator=(HttpSession&&) noexcept;

  // GET without a body of our own. The answer, or why none came. Idle connections stay open for
  // the next GET of this session.
  std::expected<Answer, std::string> get(const std::string& url, const BodySink& sink);

 private:
  struct State;
  explicit HttpSession(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace ombry::net
