// Start-up in its fixed order: private file modes, builder, opener, context menu, updater, dialog,
// process, secrets, ombry-local, setup hook, commands, context, event loop. Main thread.
#include "app/run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/setup_hook.h"
#include "dispatch/command_table.h"
#include "protocol/local_file_scheme.h"
#include "shell/app_paths.h"
#include "shell/updater/system_installer.h"
#include "shell/webkit/application.h"
#include "shell/webkit/context_menu.h"
#include "shell/webkit/embedded_assets.h"
#include "shell/webkit/glib_util.h"
#include "shell/webkit/plugins.h"
#include "sync_engine/sync_engine.h"

// The packed web application and the window icon, linked in by the build (see cmake/shell.cmake).
extern "C" const std::uint8_t ombry_assets_blob[];
extern "C" const std::uint8_t ombry_assets_blob_end[];
extern "C" const std::uint8_t ombry_window_icon[];
extern "C" const std::uint8_t ombry_window_icon_end[];

namespace ombry {
namespace {

namespace webkit = shell::webkit;

constexpr const char* kProductName = "Ombry";
constexpr const char* kVersion = OMBRY_VERSION;
constexpr int kIconSize = 32;

// Owned copies of the command line, filled at the start of run. They live at namespace scope
// because restart_process takes no arguments and must still find them long after start-up.
std::vector<std::string> saved_arguments;

// Replaces the process with a fresh start of the same program and arguments.
void restart_process() {
  // execv wants a null-terminated array of mutable char pointers. These point into
  // saved_arguments, which stays unchanged until the call.
  std::vector<char*> argv;
  for (std::string& argument : saved_arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Replacing the process image discards whatever stdio still holds in memory, so all output
  // streams are flushed first.
  std::fflush(nullptr);
  execv("/proc/self/exe", argv.data());
  // Reached only when execv fails, since on success it does not return.
  std::fprintf(stderr, "error while running Ombry desktop app: restart failed: %s\n", std::strerror(errno));
  std::_Exit(EXIT_FAILURE);
}

// Without a target, the setup hook starts its own engine. With one, the hook is told not to, and
// an engine for the given address is started here instead, so the two never run side by side. It
// starts only after the hook has succeeded, when the database pool is already in the shared state.
std::expected<void, std::string> setup(const shell::AppHandle& app, const std::optional<EngineTarget>& engine) {
  if (!engine) return setup_hook(app);
  auto done = setup_hook(app, {.start_sync_engine = false, .pool = {}});
  if (!done) return done;
  // One pause replaces both of the engine's waits: 50 ms gives a cycle pause and a replay wait of
  // 50 ms each, while 0 keeps the two built-in constants.
  const auto cycle = engine->pause.count() > 0 ? engine->pause : sync_engine::SyncEngine::kCyclePause;
  const auto wait = engine->pause.count() > 0 ? engine->pause : sync_engine::SyncEngine::kReplayWait;
  // The detached thread outlives this call, so it captures the handle, address and pauses by value
  // and holds no reference to `engine`.
  std::thread([app, url = engine->base_url, cycle, wait] {
    sync_engine::SyncEngine(app, url, cycle, wait).run();
  }).detach();
  return done;
}

}  // namespace

int run(int argc, char** argv, RunOptions options) {
  // Before any thread or web process exists, so that all of them create private files only.
  shell::restrict_new_files_to_owner();
  saved_arguments.assign(argv, argv + argc);

  webkit::ApplicationBuilder builder;
  builder.plugin(webkit::make_opener_plugin());
  builder.plugin(webkit::make_context_menu_plugin());
  builder.plugin(
      webkit::make_updater_plugin({.endpoint = OMBRY_UPDATE_ENDPOINT,
                                   .pubkey = OMBRY_UPDATE_PUBKEY,
                                   .current_version = kVersion,
                                   .system_installer = shell::updater::command_words(OMBRY_SYSTEM_INSTALLER)}));
  builder.plugin(webkit::make_dialog_plugin());
  builder.plugin(webkit::make_process_plugin({
      .exit =
          [](int code) {
            // The exit is handed to the main thread. _Exit skips static destructors and exit
            // handlers, so threads still running do not see globals destroyed under them; it need
            // not flush stdio either, hence the explicit flush before it.
            webkit::run_on_main([code] {
              std::fflush(nullptr);
              std::_Exit(code);
            });
          },
      .restart = [] { webkit::run_on_main(restart_process); },
  }));
  builder.plugin(webkit::make_secrets_plugin());
  builder.register_uri_scheme(protocol::kLocalFileScheme, protocol::handle_local_file_request);
  // Moves only the engine member out of `options`; the harness is still intact and is moved into
  // the context further down.
  builder.setup([engine = std::move(options.engine)](const shell::AppHandle& app) { return setup(app, engine); });
  builder.invoke_handler(build_command_table());

  const std::span<const std::uint8_t> blob(ombry_assets_blob, ombry_assets_blob_end);
  // `assets` owns the parsed result and the context only borrows a pointer to it, so it must stay
  // alive in this frame until builder.run returns. Parsing before the context is built also means
  // an unreadable blob ends start-up before the event loop begins.
  auto assets = webkit::EmbeddedAssets::parse(blob);
  if (!assets) {
    std::fprintf(stderr, "%s\n", assets.error().c_str());
    return EXIT_FAILURE;
  }
  webkit::Context context{
      .product_name = kProductName,
      .version = kVersion,
      .identifier = shell::kAppIdentifier,
      .window = {.label = "main",
                 .title = "Ombry",
                 .width = 1200,
                 .height = 800,
                 .min_width = 800,
                 .min_height = 600,
                 .url = std::string(webkit::kAppOrigin) + "/",
                 .icon_rgba = std::span<const std::uint8_t>(ombry_window_icon, ombry_window_icon_end),
                 .icon_size = kIconSize},
      .assets = &*assets,
      .harness = std::move(options.harness),
  };

  const auto result = builder.run(std::move(context));
  if (!result) {
    std::fprintf(stderr, "error while running Ombry desktop app: %s\n", result.error().c_str());
    return EXIT_FAILURE;
  }
  // A run that started hands back the builder's own exit status; only a start-up error is turned
  // into EXIT_FAILURE.
  return *result;
}

}  // namespace ombry
