// The floor of the window benchmarks: a plain GTK window with a WebKitWebView on an empty page,
// whose isolated-world script sends script messages with reply to a handler that answers at once.
// Main thread only.
//
// Each answer is stamped on stderr as "answered <message> at <us>" (monotonic clock), as
// ombry-desktop-test --report-answers does for its commands.
//   ombry-bare-window                  posts one message ("start"), then stays idle
//   ombry-bare-window --round-trips N  then sends warm-up messages and N "ping" round trips one
//                                      after another, and quits
//   ombry-bare-window --typing-script F  also runs the script in file F in the same world once the
//                                      document has loaded (the typing benchmark's contenteditable)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};

constexpr const char* kWorld = "bare";
constexpr int kWarmUp = 50;

// Same shape as a bridge call: await a reply per message, one at a time.
constexpr const char* kScriptTemplate = R"JS((() => {
  const handler = window.webkit.messageHandlers.bare;
  const rounds = %d, warmUp = %d;
  const run = async () => {
    for (let i = 0; i < warmUp; ++i) await handler.postMessage('warm');
    for (let i = 0; i < rounds; ++i) await handler.postMessage('ping');
    handler.postMessage('done');
  };
  handler.postMessage('start').then(() => { if (rounds > 0) run(); });
})();)JS";

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  const GCharPtr text(jsc_value_to_string(message));
  const GObjectPtr<JSCValue> value(jsc_value_new_string(jsc_value_get_context(message), "ok"));
  webkit_script_message_reply_return_value(reply, value.get());
  std::fprintf(stderr, "answered %s at %lld\n", text.get(), static_cast<long long>(g_get_monotonic_time()));
  if (std::strcmp(text.get(), "done") == 0) gtk_main_quit();
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 0;
  const char* typing_script = nullptr;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--round-trips") == 0) rounds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--typing-script") == 0) typing_script = argv[i + 1];
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "cannot open the display\n");
    return EXIT_FAILURE;
  }

  const GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  const GCharPtr source(g_strdup_printf(kScriptTemplate, rounds, rounds > 0 ? kWarmUp : 0));
  const std::unique_ptr<WebKitUserScript, UserScriptUnref> script(
      webkit_user_script_new_for_world(source.get(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager.get(), script.get());
  if (typing_script) {
    gchar* raw = nullptr;
    if (!g_file_get_contents(typing_script, &raw, nullptr, nullptr)) {
      std::fprintf(stderr, "cannot read %s\n", typing_script);
      return EXIT_FAILURE;
    }
    const GCharPtr typing(raw);
    const std::unique_ptr<WebKitUserScript, UserScriptUnref> typing_user_script(
        webkit_user_script_new_for_world(typing.get(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, kWorld, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager.get(), typing_user_script.get());
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), "bare", kWorld);
  g_signal_connect(manager.get(), "script-message-with-reply-received::bare", G_CALLBACK(on_message), nullptr);

  // The window owns both widgets once the view is added; destroying it ends the loop.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager.get());
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><title></title>", "about:blank");
  gtk_main();
  return EXIT_SUCCESS;
}
