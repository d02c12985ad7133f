// A page script run after the first load, its result on stderr. Main thread only.
#include "test_build/page_script.h"

#include <cstdio>
#include <memory>

#include "shell/webkit/glib_util.h"

namespace ombry::test_build {
namespace {

using shell::webkit::GCharPtr;
using shell::webkit::GErrorPtr;
using shell::webkit::GObjectPtr;

struct PendingScript {
  std::string body;
  gulong handler_id = 0;
};

void on_finished(GObject* view, GAsyncResult* result, gpointer) {
  GError* raw_error = nullptr;
  const GObjectPtr<JSCValue> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw_error));
  const GErrorPtr error(raw_error);
  if (error) {
    std::fprintf(stderr, "page script failed: %s\n", error->message);
    return;
  }
  const GCharPtr json(jsc_value_to_json(value.get(), 0));
  std::fprintf(stderr, "page script result: %s\n", json ? json.get() : "undefined");
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto& pending = *static_cast<PendingScript*>(data);
  webkit_web_view_call_async_javascript_function(view, pending.body.c_str(), static_cast<gssize>(pending.body.size()),
                                                 nullptr, nullptr, nullptr, nullptr, on_finished, nullptr);
  g_signal_handler_disconnect(view, pending.handler_id);  // frees `pending`
}

}  // namespace

void run_page_script_after_load(WebKitWebView* view, std::string body) {
  auto pending = std::make_unique<PendingScript>(PendingScript{std::move(body)});
  PendingScript& held = *pending;
  held.handler_id = g_signal_connect_data(
      view, "load-changed", G_CALLBACK(on_load_changed), pending.release(),
      [](gpointer data, GClosure*) { std::unique_ptr<PendingScript>(static_cast<PendingScript*>(data)); },
      GConnectFlags{});
}

}  // namespace ombry::test_build
