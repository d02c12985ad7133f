// The devhost's HTTP server. Main loop, except where a task is handed to the command thread.
#include "devhost_server.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "dispatch/bridge_message.h"
#include "loopback_guard.h"
#include "protocol/local_file_scheme.h"
#include "shell/webkit/glib_util.h"
#include "shell/webkit/scheme_glue.h"

namespace ombry::devhost {
namespace {

using shell::webkit::GObjectPtr;
using shell::webkit::ref_object;
using shell::webkit::run_on_main;

// Takes requests on the main loop, checks the Host header first, and then routes by path to the
// command bridge, the local files or the embedded web application. Commands and local files are
// worked on by the runner's thread: the message is paused in a PendingReply, and a task queued
// back to the main loop fills and releases it. Event streams stay open in a shared list that is
// touched on the main loop only, so it needs no lock. A broadcast builds its frame on the caller's
// thread and queues the writing.
constexpr std::string_view kInvokePath = "/__bridge/invoke";
constexpr std::string_view kEventsPath = "/__bridge/events";
constexpr std::string_view kLocalPrefix = "/__local/";

// The body is copied because libsoup sends it after the handler has returned, when the caller's
// string may be gone. The content type goes through a std::string since a view need not end in a
// null character.
void respond(SoupServerMessage* msg, int status, std::string_view content_type, std::string_view body) {
  soup_server_message_set_status(msg, static_cast<guint>(status), nullptr);
  soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Cache-Control", "no-store");
  soup_server_message_set_response(msg, std::string(content_type).c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
}

void respond_text(SoupServerMessage* msg, int status, std::string_view text) {
  respond(msg, status, "text/plain; charset=utf-8", text);
}

// Content-Type is held back from the copied headers because respond() sets it together with the
// body; a response without one goes out as application/octet-stream. If the body's bytes cannot be
// had, the error text is sent with status 500.
void respond_scheme(SoupServerMessage* msg, const shell::SchemeResponse& response) {
  std::string content_type = "application/octet-stream";
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  for (const auto& [name, value] : response.headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      content_type = value;
    } else {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
  }
  auto bytes = shell::response_bytes(response);
  if (!bytes) {
    respond_text(msg, 500, bytes.error());
    return;
  }
  respond(msg, response.status, content_type, *bytes);
}

// An absent header gives nullopt, which is_own_origin treats differently from an empty one. The
// view points into the message's headers and must not outlive them.
std::optional<std::string_view> header(SoupServerMessage* msg, const char* name) {
  const char* value = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), name);
  if (!value) return std::nullopt;
  return std::string_view(value);
}

// A message whose reply comes later from another thread; the client may have gone meanwhile.
class PendingReply {
 public:
  // The reference keeps the message alive until the reply comes, and the pause stops libsoup from
  // answering as soon as the request handler returns. Create it on the main loop, inside the
  // handler.
  explicit PendingReply(SoupServerMessage* msg) : msg_(ref_object(msg)) {
    soup_server_message_pause(msg);
    handler_ = g_signal_connect(
        msg, "disconnected",
        G_CALLBACK(+[](SoupServerMessage*, gpointer self) { static_cast<PendingReply*>(self)->gone_ = true; }), this);
  }
  // The signal handler holds a bare pointer to this object, so it has to be removed before the
  // object goes.
  ~PendingReply() { g_signal_handler_disconnect(msg_.get(), handler_); }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Main loop only.
  template <typename Fill>
  void finish(Fill&& fill) {
    // With the client gone there is nobody to answer and the result is dropped. Otherwise the
    // reply is filled in before the unpause, since unpausing lets libsoup send what is there.
    if (gone_) return;
    fill(msg_.get());
    soup_server_message_unpause(msg_.get());
  }

 private:
  GObjectPtr<SoupServerMessage> msg_;
  gulong handler_ = 0;
  bool gone_ = false;
};

}  // namespace

// libsoup's callbacks hold the address of this object, so it lives on the heap and does not move
// when the DevhostServer is made around it.
struct DevhostServer::Impl {
  Options options;
  GObjectPtr<SoupServer> server;
  std::uint16_t port = 0;
  // Open event streams. Main loop only.
  std::vector<GObjectPtr<SoupServerMessage>> streams;

  static void on_request(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer self) {
    static_cast<Impl*>(self)->handle(msg);
  }

  void handle(SoupServerMessage* msg) {
    const auto host = header(msg, "Host");
    // The port is part of the check: a host on port 8080 refuses "localhost:8081", and also a
    // request with no Host header.
    if (!host || !is_loopback_host(*host, port)) {
      respond_text(msg, 403, "this host serves 127.0.0.1 only");
      return;
    }
    const std::string_view method = soup_server_message_get_method(msg);
    // Kept percent-encoded: the asset and local file handlers decode it themselves.
    const std::string path = g_uri_get_path(soup_server_message_get_uri(msg));

    if (path == kInvokePath || path == kEventsPath) {
      // This covers commands and events alike and comes before the method check. A request without
      // an Origin header passes.
      if (!is_own_origin(header(msg, "Origin"), port)) {
        respond_text(msg, 403, "the command bridge is not available here");
        return;
      }
      if (path == kInvokePath) {
        if (method != "POST") return respond_text(msg, 405, "method not allowed");
        return invoke(msg);
      }
      if (method != "GET") return respond_text(msg, 405, "method not allowed");
      return open_stream(msg);
    }
    if (method != "GET" && method != "HEAD") return respond_text(msg, 405, "method not allowed");
    // Only the prefix is cut off, so "/__local/a%20b" hands on "a%20b", still encoded.
    if (path.starts_with(kLocalPrefix)) return serve_local_file(msg, path.substr(kLocalPrefix.size()));
    auto response = shell::webkit::serve_app_asset(
        *options.assets, {.uri = "ombry://localhost" + path, .method = std::string(method), .headers = {}});
    mark_page(response);
    respond_scheme(msg, response);
  }

  // The web application's bridge module looks for this mark to talk HTTP instead of the window's
  // script message handler.
  static void mark_page(shell::SchemeResponse& response) {
    static constexpr std::string_view kMark = R"(<meta name="ombry-bridge" content="devhost">)";
    const bool html = std::ranges::any_of(response.headers, [](const auto& entry) {
      return g_ascii_strcasecmp(entry.first.c_str(), "Content-Type") == 0 && entry.second.starts_with("text/html");
    });
    // Only a body held as a string can be edited in place; other kinds of body, other statuses and
    // other content types pass unchanged.
    auto* page = std::get_if<std::string>(&response.body);
    if (!html || !page || response.status != 200) return;
    const auto head = page->find("<head>");
    // The mark goes right behind the tag, whose length is 6: in "<html><head>" the tag is found at
    // 6 and the mark is inserted at 12. A page without "<head>" gets it at the very front.
    page->insert(head == std::string::npos ? 0 : head + 6, kMark);
  }

  // Body: {"name": NAME, "args": VALUE} or {"name": NAME, "raw": [bytes]}, as the window's bridge.
  void invoke(SoupServerMessage* msg) {
    auto body =
        std::shared_ptr<GBytes>(soup_message_body_flatten(soup_server_message_get_request_body(msg)), g_bytes_unref);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(body.get(), &size));
    // GLib may give a null pointer for empty bytes, so an empty body becomes an empty view.
    const std::string_view text = data ? std::string_view(data, size) : std::string_view();
    auto read = read_bridge_message(text, std::move(body));
    if (!read) {
      // A message that cannot be read never reaches the runner and is answered at once with 400. A
      // command that fails is answered with 200 and carries its error in the JSON.
      respond(msg, 400, "application/json", reply_json(std::unexpected(read.error())));
      return;
    }
    // The arguments may also be something other than a finished payload; only JSON that is already
    // parsed can be looked into here.
    if (auto* payload = std::get_if<Payload>(&read->args)) {
      if (auto* args = std::get_if<Json>(payload)) redirect_probe(read->name, *args);
    }
    auto pending = std::make_shared<PendingReply>(msg);
    // Called with the command's answer off the main loop. The JSON text is made there, and only
    // the write to the message is queued to the main loop.
    auto reply = [pending](Answer answer) {
      std::string text = reply_json(answer);
      run_on_main([pending, text = std::move(text)] {
        pending->finish([&](SoupServerMessage* m) { respond(m, 200, "application/json", text); });
      });
    };
    // The visit picks the submit() overload for the kind of arguments held. Name and arguments are
    // moved out, so the probe must be redirected before this.
    std::visit([&](auto&& args) { options.runner->submit(std::move(read->name), std::move(args), std::move(reply)); },
               std::move(read->args));
  }

  // Changes the argument only when it equals the built address exactly; other addresses, a missing
  // key and values that are not strings reach the command as the page sent them.
  void redirect_probe(const std::string& name, Json& args) const {
    if (name != "check_server_reachable" || options.test_api_url.empty() || !args.is_object()) return;
    const auto url = args.find("server_url");
    if (url == args.end() || !url->is_string()) return;
    const auto text = url->get<std::string>();
    if (text == options.built_api_url) *url = options.test_api_url;
  }

  // Local files answer the devhost's own page only, as they answer only the app origin in the
  // window; its page is same-origin, so no Access-Control-Allow-Origin is needed either.
  void serve_local_file(SoupServerMessage* msg, std::string encoded_id) {
    // A foreign origin gets the same answer as an unknown file.
    if (!is_own_origin(header(msg, "Origin"), port)) return respond_scheme(msg, protocol::not_found_response());
    shell::SchemeRequest request{
        .uri = "ombry-local://localhost/" + encoded_id, .method = soup_server_message_get_method(msg), .headers = {}};
    auto pending = std::make_shared<PendingReply>(msg);
    const AppHandle app = options.runner->app();
    options.runner->post([pending, app, request = std::move(request)] {
      auto response = protocol::handle_local_file_request(app, request);
      std::erase_if(response.headers, [](const auto& entry) { return entry.first == "Access-Control-Allow-Origin"; });
      run_on_main([pending, response = std::move(response)] {
        pending->finish([&](SoupServerMessage* m) { respond_scheme(m, response); });
      });
    });
  }

  void open_stream(SoupServerMessage* msg) {
    soup_server_message_set_status(msg, 200, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    // The length of the stream is not known in advance, so it goes out in chunks and the body is
    // never marked complete.
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    SoupMessageBody* body = soup_server_message_get_response_body(msg);
    // Chunks already sent are dropped; otherwise a long-lived stream would keep every event in
    // memory.
    soup_message_body_set_accumulate(body, FALSE);
    // A line starting with a colon is a comment in server-sent events. It gives the response a
    // first chunk, so the client sees the stream open before any event.
    static constexpr std::string_view kHello = ": open\n\n";
    soup_message_body_append(body, SOUP_MEMORY_STATIC, kHello.data(), kHello.size());
    // "finished" also comes when the client disconnects; taking the message off the list keeps
    // send_event from writing to a closed stream.
    g_signal_connect(msg, "finished", G_CALLBACK(+[](SoupServerMessage* done, gpointer self) {
                       auto& streams = static_cast<Impl*>(self)->streams;
                       std::erase_if(streams, [done](const auto& stream) { return stream.get() == done; });
                     }),
                     this);
    streams.push_back(ref_object(msg));
  }

  void send_event(const std::string& frame) {
    for (const auto& stream : streams) {
      soup_message_body_append(soup_server_message_get_response_body(stream.get()), SOUP_MEMORY_COPY, frame.data(),
                               frame.size());
      // libsoup pauses a chunked response when it has no more chunks to write, so each new chunk
      // needs an unpause.
      soup_server_message_unpause(stream.get());
    }
  }
};

DevhostServer::DevhostServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Closes the listener and the connections while Impl still exists, as the handlers use it.
DevhostServer::~DevhostServer() {
  if (impl_ && impl_->server) soup_server_disconnect(impl_->server.get());
}

std::expected<std::unique_ptr<DevhostServer>, std::string> DevhostServer::start(const Options& options) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->server = GObjectPtr<SoupServer>(soup_server_new("server-header", "ombry-devhost", nullptr));
  // The null path makes this the handler for every path, so routing is done in handle() alone.
  soup_server_add_handler(impl->server.get(), nullptr, &Impl::on_request, impl.get(), nullptr);

  GObjectPtr<GInetAddress> loopback(g_inet_address_new_from_string("127.0.0.1"));
  GObjectPtr<GSocketAddress> address(g_inet_socket_address_new(loopback.get(), options.port));
  GError* raw_error = nullptr;
  if (!soup_server_listen(impl->server.get(), address.get(), static_cast<SoupServerListenOptions>(0), &raw_error)) {
    const shell::webkit::GErrorPtr error(raw_error);
    return std::unexpected(std::string("cannot listen on 127.0.0.1: ") + (error ? error->message : "unknown error"));
  }
  // Port 0 lets the system choose, so the real port is read back from the listener. The Host and
  // Origin checks depend on it.
  GSList* uris = soup_server_get_uris(impl->server.get());
  if (uris) impl->port = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return std::unique_ptr<DevhostServer>(new DevhostServer(std::move(impl)));
}

std::uint16_t DevhostServer::port() const { return impl_->port; }

// The blank line ends the event, and the JSON has to be on one line to fit a single "data:" field.
// The queued task holds a bare pointer to Impl, so the server has to outlive it.
void DevhostServer::broadcast(std::string_view event, std::string payload_json) {
  std::string frame = "data: " + event_json(event, payload_json) + "\n\n";
  run_on_main([impl = impl_.get(), frame = std::move(frame)] { impl->send_event(frame); });
}

}  // namespace ombry::devhost
