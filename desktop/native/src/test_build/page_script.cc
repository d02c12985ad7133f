// A page script run after each load, its result on stderr. Main thread only.
#include "test_build/page_script.h"

#include <cstdio>
#include <memory>

#include "shell/webkit/glib_util.h"

namespace ombry::test_build {
namespace {

using shell::webkit::GCharPtr;
using shell::webkit::GErrorPtr;
using shell::webkit::GObjectPtr;

// Connects to the view's load signal and, at each finished load, starts the script as an async
// function in the page; a completion callback then prints the error or the settled value as JSON.
// The script text sits in a heap struct passed as signal data, so one copy serves repeated loads
// for as long as the handler stays connected.
struct PendingScript {
  std::string body;
};

void on_finished(GObject* view, GAsyncResult* result, gpointer) {
  GError* raw_error = nullptr;
  const GObjectPtr<JSCValue> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw_error));
  // Wrapped before the early return, so the error is freed on that path too.
  const GErrorPtr error(raw_error);
  if (error) {
    std::fprintf(stderr, "page script failed: %s\n", error->message);
    return;
  }
  // A null string must not reach %s, so it is printed as undefined.
  const GCharPtr json(jsc_value_to_json(value.get(), 0));
  std::fprintf(stderr, "page script result: %s\n", json ? json.get() : "undefined");
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  const auto& pending = *static_cast<const PendingScript*>(data);
  webkit_web_view_call_async_javascript_function(view, pending.body.c_str(), static_cast<gssize>(pending.body.size()),
                                                 nullptr, nullptr, nullptr, nullptr, on_finished, nullptr);
}

}  // namespace

void run_page_script_after_load(WebKitWebView* view, std::string body) {
  // The view owns the script: it is freed when the view goes away.
  auto pending = std::make_unique<PendingScript>(PendingScript{std::move(body)});
  // The closure takes over the released pointer; its destroy callback rewraps it in a temporary
  // unique_ptr, which frees it at once.
  g_signal_connect_data(
      view, "load-changed", G_CALLBACK(on_load_changed), pending.release(),
      [](gpointer data, GClosure*) { std::unique_ptr<PendingScript>(static_cast<PendingScript*>(data)); },
      GConnectFlags{});
}

}  // namespace ombry::test_build
