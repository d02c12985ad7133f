// Bridge wiring: user scripts, the isolated world's message handler, replies and events.
// Main thread only.
#include "shell/webkit/bridge.h"

#include <memory>

#include "dispatch/bridge_message.h"
#include "shell/webkit/application.h"
#include "shell/webkit/bridge_scripts.h"

namespace ombry::shell::webkit {
namespace {

// Two scripts go into the content manager that the web view uses, and each message the relay posts
// arrives through on_message in handle, which checks the view's address, parses the text and hands
// the invocation to invoke_ with a callback that later answers the relay's promise. Events go the
// other way, as emit evaluates a short script in the isolated world. Until set_view has been
// called, handle answers each message with an error.
constexpr const char* kAllowList[] = {"ombry://localhost/*", nullptr};

struct ScriptUnref {
  void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};

// A null world puts the script in the page's own world. The manager takes its own reference, so
// the local one can be dropped on return.
void add_script(WebKitUserContentManager* manager, const char* source, const char* world) {
  std::unique_ptr<WebKitUserScript, ScriptUnref> script(
      world ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, kAllowList, nullptr)
            : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kAllowList, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

void send_reply(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  GObjectPtr<JSCValue> value(jsc_value_new_string(context, text.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

}  // namespace

bool is_app_origin_uri(std::string_view uri) {
  const std::string prefix = std::string(kAppOrigin) + "/";
  return uri.starts_with(prefix) || uri == kAppOrigin;
}

Bridge::Bridge(InvokeFn invoke) : invoke_(std::move(invoke)), manager_(webkit_user_content_manager_new()) {
  add_script(manager_.get(), kPageBridgeScript, nullptr);
  add_script(manager_.get(), kRelayScript, kBridgeWorld);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_.get(), "ombry", kBridgeWorld);
  handler_id_ = g_signal_connect(manager_.get(), "script-message-with-reply-received::ombry",
                                 G_CALLBACK(&Bridge::on_message), this);
}

// The manager is reference-counted and can outlive this object, so the handler, which holds a raw
// this, has to go first.
Bridge::~Bridge() { g_signal_handler_disconnect(manager_.get(), handler_id_); }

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
  // The view is taken before release() empties the pointer. The shared owner frees the same buffer
  // without a copy, so arguments left unparsed can keep the text alive.
  auto read = read_bridge_message(text_view, std::shared_ptr<char>(text.release(), g_free));
  if (!read) {
    webkit_script_message_reply_return_error_message(reply, read.error().c_str());
    return true;
  }
  const Json id = std::move(read->id);

  // The answer may come after this signal has returned, so the reply gets a reference of its own,
  // which the deleter of replied gives back. The context is held as well, because the answer's
  // string is created in it.
  webkit_script_message_reply_ref(reply);
  auto context = ref_object(jsc_value_get_context(message));
  auto replied = std::shared_ptr<WebKitScriptMessageReply>(reply, webkit_script_message_reply_unref);
  invoke_(std::move(read->name), std::move(read->args),
          [replied, context = std::shared_ptr<JSCContext>(context.release(), GObjectUnref{}), id](Answer answer) {
            // A failed command also goes back as returned text; the page script tells it from a
            // success by its error key.
            send_reply(replied.get(), context.get(), reply_json(answer, &id));
          });
  return true;
}

void Bridge::emit(WebKitWebView* view, std::string_view event, const std::string& payload_json) {
  const char* uri = webkit_web_view_get_uri(view);
  // An event for a view that has loaded nothing, or shows another origin, is dropped and not
  // queued.
  if (!uri || !is_app_origin_uri(uri)) return;
  // This text is dumped a second time below as a string literal, so the listener receives a string
  // and parses it itself. Invalid UTF-8 is replaced there, where a strict dump would throw.
  const std::string detail = event_json(event, payload_json);
  // A JSON string literal is a valid JavaScript string literal.
  const std::string script = "document.dispatchEvent(new CustomEvent('ombry:event', { detail: " +
                             Json(detail).dump(-1, ' ', false, Json::error_handler_t::replace) + " }));";
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), kBridgeWorld, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace ombry::shell::webkit
