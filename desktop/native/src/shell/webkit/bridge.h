// The command bridge of one web view: window.__ombry in the top frame of the app origin, relayed
// through the isolated "ombry" world to a script message handler with reply. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include <webkit2/webkit2.h>

#include "dispatch/bridge_message.h"
#include "shell/webkit/glib_util.h"

namespace ombry::shell::webkit {

// The arguments of a message of megabytes come unparsed, as a function that parses them: the
// command thread calls it in the invocation's turn, so the window's main loop stays free.
using InvokeArgs = MessageArgs;

// Takes one invocation; `reply` must be called exactly once, on the main loop.
using InvokeFn = std::function<void(std::string name, InvokeArgs args, std::function<void(Answer)> reply)>;

class Bridge {
 public:
  explicit Bridge(InvokeFn invoke);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  WebKitUserContentManager* content_manager() const { return manager_.get(); }
  // The view whose top frame may invoke; set once the view exists.
  void set_view(WebKitWebView* view) { view_ = view; }

  // Delivers an event to the page's listeners, when the view shows the app origin.
  static void emit(WebKitWebView* view, std::string_view event, const std::string& payload_json);

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  bool handle(JSCValue* message, WebKitScriptMessageReply* reply);

  InvokeFn invoke_;
  GObjectPtr<WebKitUserContentManager> manager_;
  WebKitWebView* view_ = nullptr;
  gulong handler_id_ = 0;
};

// True when `uri` lies on the app origin (ombry://localhost/...).
bool is_app_origin_uri(std::string_view uri);

}  // namespace ombry::shell::webkit
