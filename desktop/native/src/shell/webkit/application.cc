// Builds the web context, schemes, command runner and window, and runs the GTK main loop.
// Main thread only, except where a closure is handed to the command thread, and the walk that
// makes the data and cache trees private, which runs on a thread of its own until the window may be made.
#include "shell/webkit/application.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <list>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "dispatch/command_runner.h"
#include "shell/app_paths.h"
#include "shell/private_tree_sweep.h"
#include "shell/webkit/bridge.h"
#include "shell/webkit/glib_util.h"
#include "shell/webkit/painting.h"
#include "shell/webkit/scheme_glue.h"
#include "shell/webkit/window.h"

namespace ombry::shell::webkit {
namespace {

// Everything that lives while the main loop runs.
struct Runtime {
  Context context;
  AppHandle app;
  SetupHook setup;
  std::vector<std::unique_ptr<Plugin>>& plugins;
  GObjectPtr<WebKitWebContext> web_context;
  std::unique_ptr<CommandRunner> runner;
  std::vector<std::pair<std::string, SchemeHandler>> schemes;
  std::list<std::unique_ptr<Window>> windows;
};

struct SchemeSlot {
  Runtime* runtime;
  SchemeHandler handler;
};

void invoke(Runtime& runtime, GtkWindow* parent, std::string name, InvokeArgs args, std::function<void(Answer)> reply) {
  if (runtime.context.harness) {
    reply = [harness = runtime.context.harness, name, reply = std::move(reply)](Answer answer) {
      reply(std::move(answer));
      harness->answered(name);
    };
  }
  if (Payload* payload = std::get_if<Payload>(&args)) {
    if (const Json* json = std::get_if<Json>(payload)) {
      MainReply main_reply = reply;
      for (const auto& plugin : runtime.plugins) {
        if (plugin->handle_on_main(name, *json, parent, main_reply)) return;
      }
    }
  }
  auto reply_on_main = [reply = std::move(reply)](Answer answer) mutable {
    run_on_main([reply = std::move(reply), answer = std::move(answer)] { reply(answer); });
  };
  // Unparsed arguments are never a plugin's: the bridge sends dotted names parsed.
  if (auto* make = std::get_if<PayloadMaker>(&args)) {
    runtime.runner->submit(std::move(name), std::move(*make), std::move(reply_on_main));
  } else {
    runtime.runner->submit(std::move(name), std::move(std::get<Payload>(args)), std::move(reply_on_main));
  }
}

void serve_app_scheme(WebKitURISchemeRequest* request, gpointer data) {
  const auto& runtime = *static_cast<Runtime*>(data);
  const SchemeRequest parsed = read_scheme_request(request);
  if (!runtime.context.assets) {
    finish_scheme_request(request, {404, {{"Content-Type", "text/plain; charset=utf-8"}}, "not found"});
    return;
  }
  finish_scheme_request(request, serve_app_asset(*runtime.context.assets, parsed));
}

// Synchronous handlers run on the command thread between commands; the request is finished (and
// released) on the main loop.
void serve_slot_scheme(WebKitURISchemeRequest* request, gpointer data) {
  const auto& slot = *static_cast<SchemeSlot*>(data);
  auto held = std::shared_ptr<WebKitURISchemeRequest>(static_cast<WebKitURISchemeRequest*>(g_object_ref(request)),
                                                      GObjectUnref{});
  slot.runtime->runner->post([handler = slot.handler, app = slot.runtime->app, parsed = read_scheme_request(request),
                              held = std::move(held)]() mutable {
    SchemeResponse response;
    try {
      response = handler(app, parsed);
    } catch (const std::exception& error) {
      response = {500, {{"Content-Type", "text/plain; charset=utf-8"}}, error.what()};
    }
    run_on_main([held = std::move(held), response = std::move(response)]() mutable {
      finish_scheme_request(held.get(), std::move(response));
    });
  });
}

void emit_to_windows(Runtime& runtime, const std::string& event, const std::string& payload) {
  for (const auto& window : runtime.windows) {
    if (window->view()) Bridge::emit(window->view(), event, payload);
  }
}

// Creates the window `main` once; it starts loading at once.
Window& ensure_main_window(Runtime& runtime) {
  if (!runtime.windows.empty()) return *runtime.windows.front();
  auto created = std::make_unique<Window>(Window::Options{
      .config = runtime.context.window,
      .context = runtime.web_context.get(),
      .invoke =
          [&runtime](std::string name, InvokeArgs args, std::function<void(Answer)> reply) {
            GtkWindow* parent = runtime.windows.empty() ? nullptr : runtime.windows.front()->gtk_window();
            invoke(runtime, parent, std::move(name), std::move(args), std::move(reply));
          },
      .plugins = runtime.plugins,
      .controlled_by_automation = runtime.context.harness && runtime.context.harness->drives_views(),
      // Commands run in arrival order on the command thread: a task posted behind them runs after
      // the last one the page sent.
      .after_commands =
          [&runtime](std::function<void()> done) {
            runtime.runner->post([done = std::move(done)] { run_on_main(done); });
          },
      .on_destroyed = [] { gtk_main_quit(); },
  });
  Window& window = *created;
  runtime.windows.push_back(std::move(created));
  if (runtime.context.harness) runtime.context.harness->attach_view(window.view());
  window.show_and_load();
  return window;
}

// The loop is ready: create the window, run the setup hook, then serve commands.
gboolean on_ready(gpointer data) {
  auto& runtime = *static_cast<Runtime*>(data);
  ensure_main_window(runtime);
  if (runtime.setup) {
    if (auto result = runtime.setup(runtime.app); !result) {
      std::fprintf(stderr, "%s\n", result.error().c_str());
      std::fflush(nullptr);
      std::_Exit(EXIT_FAILURE);
    }
  }
  runtime.runner->open();
  return G_SOURCE_REMOVE;
}

// SIGTERM closes like the window manager's close, so the page's pending saves go out first.
gboolean on_terminate(gpointer data) {
  auto& runtime = *static_cast<Runtime*>(data);
  bool open = false;
  for (const auto& window : runtime.windows) {
    if (!window->gtk_window()) continue;
    open = true;
    window->request_close();
  }
  if (!open) gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

}  // namespace

ApplicationBuilder::ApplicationBuilder() = default;

ApplicationBuilder& ApplicationBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

ApplicationBuilder& ApplicationBuilder::register_uri_scheme(std::string scheme, SchemeHandler handler) {
  schemes_.emplace_back(std::move(scheme), std::move(handler));
  return *this;
}

ApplicationBuilder& ApplicationBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::invoke_handler(CommandTable table) {
  table_ = std::move(table);
  return *this;
}

std::expected<int, std::string> ApplicationBuilder::run(Context context) {
  prefer_cpu_painting_without_gpu();
  // The window's class (X11 WM_CLASS) and application id (Wayland) are the identifier, which also
  // names the installed desktop entry and icon, so a desktop groups the window under the
  // program's own name and icon.
  g_set_prgname(context.identifier.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("cannot open the display"));
  // After the display is open: GTK sets the class from the name while it opens it.
  gdk_set_program_class(context.identifier.c_str());
  gtk_window_set_default_icon_name(context.identifier.c_str());

  const auto data_dir = app_.app_data_dir();
  if (!data_dir) return std::unexpected(data_dir.error());
  const auto cache_dir = resolve_app_cache_dir();
  if (!cache_dir) return std::unexpected(cache_dir.error());
  // The web view's storage holds the sign-in tokens and copies of pages, its cache the service's
  // files: private like the rest of the data directory. The umask keeps what WebKit creates later
  // so; what an earlier installation left open is closed by this walk, which grows with every file
  // the caches hold: it runs while the web context is set up, and is waited for before anything
  // can start a web process or open a file in the two trees.
  PrivateTreeSweep private_trees({*data_dir, *cache_dir});

  for (const auto& plugin : plugins_) plugin->add_commands(table_);

  Runtime runtime{.context = std::move(context),
                  .app = app_,
                  .setup = std::move(setup_),
                  .plugins = plugins_,
                  .web_context = {},
                  .runner = {},
                  .schemes = std::move(schemes_),
                  .windows = {}};
  runtime.runner = std::make_unique<CommandRunner>(std::move(table_), app_);

  if (auto made = ensure_private_dir(*data_dir / "webview"); !made) {
    return std::unexpected("cannot create the web view's storage: " + made.error());
  }
  if (auto made = ensure_private_dir(*cache_dir / "webview"); !made) {
    return std::unexpected("cannot create the web view's cache: " + made.error());
  }
  const std::string storage = (*data_dir / "webview").string();
  const std::string cache = (*cache_dir / "webview").string();
  GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", storage.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  runtime.web_context.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  WebKitWebContext* web_context = runtime.web_context.get();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);

  const std::string app_scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(web_context, app_scheme.c_str(), serve_app_scheme, &runtime, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme.c_str());

  std::list<SchemeSlot> slots;
  for (auto& [scheme, handler] : runtime.schemes) {
    SchemeSlot& slot = slots.emplace_back(SchemeSlot{&runtime, handler});
    webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), serve_slot_scheme, &slot, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }

  for (const std::string& failure : private_trees.finish()) {
    std::fprintf(stderr, "cannot make private: %s\n", failure.c_str());
  }

  // A harness's automation session may start before the loop's ready event: it gets the same window.
  if (runtime.context.harness) {
    runtime.context.harness->attach_context(web_context, runtime.context.product_name,
                                            [&runtime] { return ensure_main_window(runtime).view(); });
  }

  app_.set_event_sink([&runtime](std::string_view event, std::string payload) {
    run_on_main([&runtime, event = std::string(event), payload = std::move(payload)] {
      emit_to_windows(runtime, event, payload);
    });
  });

  g_idle_add(on_ready, &runtime);
  g_unix_signal_add(SIGTERM, on_terminate, &runtime);
  gtk_main();

  // Closing has already waited for the page's last saves; the sync engine thread and any command
  // sent after them end with the process.
  std::fflush(nullptr);
  std::_Exit(EXIT_SUCCESS);
}

}  // namespace ombry::shell::webkit
