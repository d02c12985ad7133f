// The application builder of our WebKitGTK framework layer: plugins, URI schemes with synchronous
// handlers, the setup hook, the command handler and the embedded context; run() owns the GTK main
// loop. Main thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "dispatch/command_table.h"
#include "shell/app_handle.h"
#include "shell/scheme.h"
#include "shell/webkit/embedded_assets.h"
#include "shell/webkit/harness.h"

namespace ombry::shell::webkit {

// Answers a framework command handled on the main loop.
using MainReply = std::function<void(Answer)>;

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Commands that run on the command thread like the program's own (dotted names).
  virtual void add_commands(CommandTable&) {}
  // Wires the plugin into a new web view before it loads anything.
  virtual void attach(WebKitWebView*) {}
  // A framework command answered on the main loop (it needs GTK). False when not this plugin's.
  virtual bool handle_on_main(std::string_view /*command*/, const Json& /*args*/, GtkWindow* /*parent*/,
                              MainReply& /*reply*/) {
    return false;
  }
};

struct WindowConfig {
  std::string label = "main";
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::string url;                          // what the window loads first
  std::span<const std::uint8_t> icon_rgba;  // square, 4 bytes a pixel; empty for none
  int icon_size = 0;
};

// The embedded configuration and assets.
struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig window;
  const EmbeddedAssets* assets = nullptr;  // served at ombry://localhost/
  std::shared_ptr<Harness> harness;        // test builds only
};

using SetupHook = std::function<std::expected<void, std::string>(const AppHandle&)>;

class ApplicationBuilder {
 public:
  ApplicationBuilder();
  ApplicationBuilder& plugin(std::unique_ptr<Plugin> plugin);
  // The handler runs on the command thread, between commands; the response is sent from the main loop.
  ApplicationBuilder& register_uri_scheme(std::string scheme, SchemeHandler handler);
  ApplicationBuilder& setup(SetupHook hook);
  ApplicationBuilder& invoke_handler(CommandTable table);
  // Builds the application and runs the event loop until the last window closes; the exit status.
  // Fails with a message when GTK or the web view cannot be initialised.
  std::expected<int, std::string> run(Context context);

  const AppHandle& app() const { return app_; }

 private:
  AppHandle app_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<std::pair<std::string, SchemeHandler>> schemes_;
  SetupHook setup_;
  CommandTable table_;
};

// The origin the embedded web application is served from.
inline constexpr std::string_view kAppScheme = "ombry";
inline constexpr std::string_view kAppOrigin = "ombry://localhost";

}  // namespace ombry::shell::webkit
