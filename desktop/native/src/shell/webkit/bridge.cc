// Bridge wiring: user scripts, the isolated world's message handler, replies and events.
// Main thread only.
#include "shell/webkit/bridge.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "lib/message_json.h"
#include "shell/webkit/application.h"
#include "shell/webkit/bridge_scripts.h"

namespace ombry::shell::webkit {
namespace {

constexpr const char* kAllowList[] = {"ombry://localhost/*", nullptr};

struct ScriptUnref {
  void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};

void add_script(WebKitUserContentManager* manager, const char* source, const char* world) {
  std::unique_ptr<WebKitUserScript, ScriptUnref> script(
      world ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               kAllowList, nullptr)
            : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kAllowList, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

// Messages this long are parsed on the command thread, in their turn, so that the main loop is
// not held for the tens of milliseconds that megabytes take.
constexpr std::size_t kParseOffMainBytes = 1 << 20;

struct MessageHead {
  std::int64_t id = 0;
  std::string name;
};

// The page script writes {"id":N,"name":"..." first; nullopt when the text starts otherwise.
std::optional<MessageHead> read_head(std::string_view text) {
  constexpr std::string_view kId = "{\"id\":";
  constexpr std::string_view kName = ",\"name\":\"";
  if (!text.starts_with(kId)) return std::nullopt;
  MessageHead head;
  const char* digits = text.data() + kId.size();
  const auto [end, error] = std::from_chars(digits, text.data() + text.size(), head.id);
  if (error != std::errc() || head.id < 0) return std::nullopt;
  std::string_view rest(end, static_cast<std::size_t>(text.data() + text.size() - end));
  if (!rest.starts_with(kName)) return std::nullopt;
  rest.remove_prefix(kName.size());
  const auto close = rest.find_first_of("\"\\");
  if (close == std::string_view::npos || rest[close] != '"') return std::nullopt;
  head.name = rest.substr(0, close);
  return head;
}

// The command's payload from a parsed message: its raw bytes, or its args (moved, not copied:
// file contents can be megabytes), or an empty object.
Payload payload_of(Json& parsed) {
  if (const auto raw = parsed.find("raw"); raw != parsed.end() && raw->is_array()) {
    RawBytes bytes;
    bytes.reserve(raw->size());
    for (const Json& byte : *raw) bytes.push_back(static_cast<std::byte>(byte.is_number_unsigned() ? byte.get<std::uint8_t>() : 0));
    return bytes;
  }
  if (const auto args = parsed.find("args"); args != parsed.end()) return std::move(*args);
  return Json::object();
}

bool is_well_formed(const std::optional<Json>& message) {
  return message && message->is_object() && message->contains("name") && (*message)["name"].is_string();
}

void send_reply(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  GObjectPtr<JSCValue> value(jsc_value_new_string(context, text.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

}  // namespace

void stamp_answer(std::string_view name) {
  std::fprintf(stderr, "answered %.*s at %lld\n", static_cast<int>(name.size()), name.data(),
               static_cast<long long>(g_get_monotonic_time()));
}

bool is_app_origin_uri(std::string_view uri) {
  const std::string prefix = std::string(kAppOrigin) + "/";
  return uri.starts_with(prefix) || uri == kAppOrigin;
}

Bridge::Bridge(InvokeFn invoke)
    : invoke_(std::move(invoke)), manager_(webkit_user_content_manager_new()) {
  add_script(manager_.get(), kPageBridgeScript, nullptr);
  add_script(manager_.get(), kRelayScript, kBridgeWorld);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_.get(), "ombry", kBridgeWorld);
  handler_id_ = g_signal_connect(manager_.get(), "script-message-with-reply-received::ombry",
                                 G_CALLBACK(&Bridge::on_message), this);
}

Bridge::~Bridge() {
  g_signal_handler_disconnect(manager_.get(), handler_id_);
  if (echo_id_ != 0) g_signal_handler_disconnect(manager_.get(), echo_id_);
}

void Bridge::add_echo_handler() {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_.get(), "ombry_echo", nullptr);
  const auto echo = +[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    webkit_script_message_reply_return_value(reply, message);
    stamp_answer("echo");
    return TRUE;
  };
  echo_id_ = g_signal_connect(manager_.get(), "script-message-with-reply-received::ombry_echo", G_CALLBACK(echo), nullptr);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer self) {
  return static_cast<Bridge*>(self)->handle(message, reply) ? TRUE : FALSE;
}

bool Bridge::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  // Only the relay in the app origin's top frame holds the handler; the view's address is checked
  // too, in case the page has navigated elsewhere meanwhile.
  if (!view_ || !is_app_origin_uri(webkit_web_view_get_uri(view_) ? webkit_web_view_get_uri(view_) : "")) {
    webkit_script_message_reply_return_error_message(reply, "the command bridge is not available here");
    return true;
  }
  if (!jsc_value_is_string(message)) {
    webkit_script_message_reply_return_error_message(reply, "bridge messages are JSON text");
    return true;
  }
  GCharPtr text(jsc_value_to_string(message));
  const std::string_view text_view(text.get());
  Json id;
  std::string name;
  InvokeArgs args;
  // Dotted names are the plugins', handled on the main loop with their arguments parsed.
  if (auto head = text_view.size() >= kParseOffMainBytes ? read_head(text_view) : std::nullopt;
      head && head->name.find('.') == std::string::npos) {
    id = head->id;
    name = head->name;
    args = PayloadMaker([text = std::shared_ptr<char>(text.release(), g_free), name]() -> std::expected<Payload, std::string> {
      auto parsed = parse_message_json(text.get());
      if (!is_well_formed(parsed) || (*parsed)["name"] != name) return std::unexpected("malformed bridge message");
      return payload_of(*parsed);
    });
  } else {
    auto parsed = parse_message_json(text_view);
    if (!is_well_formed(parsed)) {
      webkit_script_message_reply_return_error_message(reply, "malformed bridge message");
      return true;
    }
    id = parsed->value("id", Json());
    name = (*parsed)["name"].get<std::string>();
    args = payload_of(*parsed);
  }

  webkit_script_message_reply_ref(reply);
  auto context = ref_object(jsc_value_get_context(message));
  auto replied = std::shared_ptr<WebKitScriptMessageReply>(reply, webkit_script_message_reply_unref);
  invoke_(std::move(name), std::move(args),
          [replied, context = std::shared_ptr<JSCContext>(context.release(), GObjectUnref{}), id](Answer answer) {
            send_reply(replied.get(), context.get(), reply_json(answer, &id));
          });
  return true;
}

void Bridge::emit(WebKitWebView* view, std::string_view event, const std::string& payload_json) {
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || !is_app_origin_uri(uri)) return;
  // The payload goes through as written: re-serialising it would reorder its keys.
  const std::string payload = Json::accept(payload_json)
                                  ? payload_json
                                  : Json(payload_json).dump(-1, ' ', false, Json::error_handler_t::replace);
  const std::string detail = "{\"event\":" + Json(std::string(event)).dump(-1, ' ', false, Json::error_handler_t::replace) +
                             ",\"payload\":" + payload + "}";
  // A JSON string literal is a valid JavaScript string literal.
  const std::string script = "document.dispatchEvent(new CustomEvent('ombry:event', { detail: " +
                             Json(detail).dump(-1, ' ', false, Json::error_handler_t::replace) + " }));";
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), kBridgeWorld,
                                      nullptr, nullptr, nullptr, nullptr);
}

}  // namespace ombry::shell::webkit
