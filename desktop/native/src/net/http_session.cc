// GETs over libsoup's blocking calls, on the calling thread; a watcher thread per GET cancels it
// when one of its deadlines passes, as libsoup itself only bounds each read and write.
#include "net/http_session.h"

#include <libsoup/soup.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "net/proxy_env.h"

namespace ombry::net {
namespace {

using Clock = std::chrono::steady_clock;

// Sends a GET and follows its redirects on the calling thread, while a DeadlineWatch on a second
// thread waits for the nearer of two deadlines. The threads share the deadlines and the cancel
// reason under a mutex, plus a GCancellable: cancelling it makes the blocking libsoup call fail,
// and get() then reports the recorded reason. Each hop restarts the connection deadline and
// written headers clear it, while the total deadline spans all hops. Proxies are resolved once,
// when the session is created.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriUnref>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Null for anything but http or https with a non-empty host, so callers can use both parts
// unchecked. With a base, a relative reference is resolved first: "/b" keeps the base's scheme and
// host.
UriPtr parse_http(const std::string& text, GUri* base = nullptr) {
  constexpr auto flags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);
  UriPtr uri(base ? g_uri_parse_relative(base, text.c_str(), flags, nullptr)
                  : g_uri_parse(text.c_str(), flags, nullptr));
  if (!uri) return uri;
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  const bool http = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
  if (!http || !host || *host == '\0') uri.reset();
  return uri;
}

bool is_https(GUri* uri) { return g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0; }

std::string uri_text(GUri* uri) {
  char* text = g_uri_to_string(uri);
  std::string result(text ? text : "");
  g_free(text);
  return result;
}

std::string milliseconds_text(std::chrono::milliseconds limit) { return std::to_string(limit.count()) + " ms"; }

// Cancels the GET when its total deadline, or the deadline of the connection being made, passes.
class DeadlineWatch {
 public:
  DeadlineWatch(GCancellable* cancellable, std::optional<std::chrono::milliseconds> total)
      : cancellable_(cancellable), total_(total) {
    if (total_) total_deadline_ = Clock::now() + *total_;
    thread_ = std::jthread([this](std::stop_token stop) { watch(stop); });
  }
  DeadlineWatch(const DeadlineWatch&) = delete;
  DeadlineWatch& operator=(const DeadlineWatch&) = delete;
  // The stop request wakes either wait, as both take the stop token. Joining ensures that the
  // watcher has finished with cancellable_ before the watch is gone.
  ~DeadlineWatch() {
    thread_.request_stop();
    thread_.join();
  }

  void connecting(std::chrono::milliseconds limit) {
    const std::lock_guard lock(mutex_);
    connect_limit_ = limit;
    connect_deadline_ = Clock::now() + limit;
    // Notifying alone would not do: the watcher's predicate compares this count, and a wake-up
    // without a new value goes back to waiting.
    ++changes_;
    wake_.notify_all();
  }

  // From here on only the total deadline and the session's stall time-out bound this hop.
  void connected() {
    const std::lock_guard lock(mutex_);
    connect_deadline_.reset();
    ++changes_;
    wake_.notify_all();
  }

  // Why the GET was cancelled, if a deadline did it.
  std::optional<std::string> expired() const {
    const std::lock_guard lock(mutex_);
    return reason_;
  }

 private:
  // Holds the mutex except while waiting. Each wait is followed by a fresh pass that picks the
  // deadline again, so one that was moved or cleared meanwhile is not acted on.
  void watch(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      // With 30 s in total and 10 s to connect, the connection deadline comes first on the first
      // hop; once it is cleared, the total is next. A tie is reported as the total.
      const bool total_first = total_deadline_ && (!connect_deadline_ || *total_deadline_ <= *connect_deadline_);
      const std::optional<Clock::time_point> next = total_first ? total_deadline_ : connect_deadline_;
      // Read under the same lock that the wait releases, so no change can slip in between
      // unnoticed.
      const std::uint64_t seen = changes_;
      const auto changed = [&] { return changes_ != seen; };
      if (!next) {
        wake_.wait(lock, stop, changed);
        continue;
      }
      if (Clock::now() < *next) {
        wake_.wait_until(lock, stop, *next, changed);
        continue;
      }
      // Stored before the cancel, so the GET's thread finds the reason as soon as its call fails.
      reason_ = total_first ? "timed out after " + milliseconds_text(*total_)
                            : "connection timed out after " + milliseconds_text(connect_limit_);
      // Cancelling runs the cancellable's handlers on this thread, and they should not run with
      // the mutex held.
      lock.unlock();
      g_cancellable_cancel(cancellable_);
      return;
    }
  }

  GCancellable* const cancellable_;
  const std::optional<std::chrono::milliseconds> total_;
  mutable std::mutex mutex_;
  // The _any kind is needed for waits that take a stop token.
  std::condition_variable_any wake_;
  std::optional<Clock::time_point> total_deadline_;
  std::optional<Clock::time_point> connect_deadline_;
  std::chrono::milliseconds connect_limit_{0};
  std::uint64_t changes_ = 0;
  std::optional<std::string> reason_;
  std::jthread thread_;  // last: it starts once everything it reads exists
};

// Request headers are written only once the connection (proxy and TLS included) is made.
void on_wrote_headers(SoupMessage*, gpointer watch) { static_cast<DeadlineWatch*>(watch)->connected(); }

// Other 3xx answers, such as 304, are not followed and come back as final.
bool is_redirect(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The environment's proxies, resolved by us: GLib's default resolver follows the desktop's
// settings instead where there are any, and would then ignore the variables. Null when every
// request goes direct: libsoup then turns proxies off and never loads GIO's proxy modules.
GObjectPtr<GProxyResolver> proxy_resolver() {
  const auto settings = proxy_settings_from([](const char* name) { return std::getenv(name); });
  if (!settings) return nullptr;
  std::vector<const char*> ignore;
  for (const auto& host : settings->ignore_hosts) ignore.push_back(host.c_str());
  // The array is passed without a length, so a null has to end it.
  ignore.push_back(nullptr);
  // No default proxy: any scheme without one of its own goes direct.
  GObjectPtr<GProxyResolver> resolver(g_simple_proxy_resolver_new(nullptr, const_cast<char**>(ignore.data())));
  auto* simple = G_SIMPLE_PROXY_RESOLVER(resolver.get());
  if (!settings->http.empty()) g_simple_proxy_resolver_set_uri_proxy(simple, "http", settings->http.c_str());
  if (!settings->https.empty()) g_simple_proxy_resolver_set_uri_proxy(simple, "https", settings->https.c_str());
  return resolver;
}

}  // namespace

struct HttpSession::State {
  GetSettings settings;
  GObjectPtr<SoupSession> session;
};

bool is_http_url(const std::string& url) { return parse_http(url) != nullptr; }

HttpSession::HttpSession(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here, where State is complete, because unique_ptr cannot delete an incomplete type.
HttpSession::~HttpSession() = default;
HttpSession::HttpSession(HttpSession&&) noexcept = default;
HttpSession& HttpSession::operator=(HttpSession&&) noexcept = default;

std::expected<HttpSession, std::string> HttpSession::create(GetSettings settings) {
  const auto resolver = proxy_resolver();
  // libsoup counts this in whole seconds and takes 0 as no time-out.
  const guint stall = settings.stall_timeout ? static_cast<guint>(settings.stall_timeout->count()) : 0;
  // A null user agent is that property's value and does not end the argument list; the last
  // nullptr does.
  GObjectPtr<SoupSession> session(SOUP_SESSION(
      soup_session_new_with_options("proxy-resolver", resolver.get(), "timeout", stall, "user-agent",
                                    settings.user_agent.empty() ? nullptr : settings.user_agent.c_str(), nullptr)));
  if (!session) return std::unexpected(std::string("the HTTP session could not be created"));
  // Bodies arrive as sent: the updater compares what came with the announced length.
  soup_session_remove_feature_by_type(session.get(), SOUP_TYPE_CONTENT_DECODER);
  return HttpSession(std::make_unique<State>(State{std::move(settings), std::move(session)}));
}

std::expected<Answer, std::string> HttpSession::get(const std::string& url, const BodySink& sink) {
  UriPtr uri = parse_http(url);
  if (!uri) return std::unexpected("not an http or https URL: " + url);
  const GetSettings& settings = state_->settings;
  const GObjectPtr<GCancellable> cancellable(g_cancellable_new());
  // Declared after cancellable so that it is destroyed first: its thread is joined before the
  // object it cancels is released.
  DeadlineWatch watch(cancellable.get(), settings.total_timeout);
  // Takes ownership of the error. An expired deadline wins over libsoup's own text, which would
  // only say that the operation was cancelled.
  auto failure = [&](GError* raw) {
    const ErrorPtr error(raw);
    if (auto expired = watch.expired()) return *expired;
    return std::string(error ? error->message : "the request failed");
  };

  for (int redirects = 0;; ++redirects) {
    const GObjectPtr<SoupMessage> message(soup_message_new_from_uri("GET", uri.get()));
    // Without this flag libsoup would follow redirects itself, and the count and scheme checks
    // below would not see them.
    soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
    // Connected before sending, because the signal fires during the send. The watch outlives each
    // message, so the pointer stays valid.
    g_signal_connect(message.get(), "wrote-headers", G_CALLBACK(on_wrote_headers), &watch);
    watch.connecting(settings.connect_timeout);

    GError* error = nullptr;
    const GObjectPtr<GInputStream> body(
        soup_session_send(state_->session.get(), message.get(), cancellable.get(), &error));
    if (!body) return std::unexpected(failure(error));
    const unsigned status = soup_message_get_status(message.get());
    SoupMessageHeaders* headers = soup_message_get_response_headers(message.get());

    // A redirect status without a Location falls through and is handed on as the final answer,
    // body included.
    if (const char* location = soup_message_headers_get_one(headers, "Location"); is_redirect(status) && location) {
      g_input_stream_close(body.get(), nullptr, nullptr);
      // With a limit of 10, the tenth redirect arrives while the counter is 9 and is followed; the
      // eleventh finds it at 10 and ends the GET. A limit of 0 refuses the first.
      if (redirects == settings.max_redirects) {
        return std::unexpected("more than " + std::to_string(settings.max_redirects) + " redirects");
      }
      // Resolved against the current hop, not the URL first asked for, so relative locations work
      // along a chain.
      UriPtr next = parse_http(location, uri.get());
      if (!next) return std::unexpected("redirect to a URL that is not http or https: " + std::string(location));
      if (!settings.redirects_to_http && !is_https(next.get())) {
        return std::unexpected("redirect to a URL that is not https: " + uri_text(next.get()));
      }
      uri = std::move(next);
      continue;
    }

    Answer answer{.status = status, .content_length = std::nullopt, .body_bytes = 0};
    // Other encodings, chunked for one, leave the length empty, which keeps "not announced" apart
    // from an announced 0.
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
      answer.content_length = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      const gssize got = g_input_stream_read(body.get(), buffer.data(), buffer.size(), cancellable.get(), &error);
      if (got < 0) return std::unexpected(failure(error));
      if (got == 0) break;
      answer.body_bytes += static_cast<std::uint64_t>(got);
      // The view points into buffer, which the next read overwrites, so the sink has to copy
      // whatever it keeps.
      if (!sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
        g_input_stream_close(body.get(), nullptr, nullptr);
        return std::unexpected(std::string("stopped by the receiver"));
      }
    }
    // Closing a body read to its end hands the connection back for the next GET.
    g_input_stream_close(body.get(), cancellable.get(), nullptr);
    return answer;
  }
}

}  // namespace ombry::net
