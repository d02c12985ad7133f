// ombry-devhost --data-dir DIR --port P [--api-url URL] [--sync-pause-ms N]: the program's
// commands (with the protected key store's), command thread, setup hook and sync engine behind an HTTP server on
// 127.0.0.1, for browser tests. --api-url names the service for the sync engine and for the page's reachability probes
// of the build's address; --sync-pause-ms shortens the engine's pauses (tests only). Prints "ombry-devhost listening on
// http://127.0.0.1:<port>/" once it serves. Main thread.
#include <glib-unix.h>
#include <glib.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "app/setup_hook.h"
#include "devhost_server.h"
#include "dispatch/command_runner.h"
#include "dispatch/command_table.h"
#include "shell/secrets/secrets_commands.h"
#include "sync_engine/sync_engine.h"

// Sets up one application state in the data directory and shares it between a command runner, an
// HTTP server and a sync engine. Page requests reach the runner through the server, and events
// sent through the app handle go back out on the server's open streams. The runner opens only once
// the event sink is in place, so a command cannot send an event before there is somewhere to put
// it. The main thread then stays in the GLib loop until SIGTERM or SIGINT.
extern "C" const std::uint8_t ombry_assets_blob[];
extern "C" const std::uint8_t ombry_assets_blob_end[];

namespace {

struct Arguments {
  std::filesystem::path data_dir;
  std::uint16_t port = 0;
  std::string api_url = OMBRY_API_URL;
  std::optional<std::chrono::milliseconds> sync_pause;
};

// Accepts the text only if all of it is one number that fits T: "80x" stops early, "" has no
// digits, and "70000" overflows a 16-bit port, so all three fail.
template <typename T>
bool parse_number(const char* text, T& out) {
  const char* end = text + std::strlen(text);
  const auto [ptr, error] = std::from_chars(text, end, out);
  return error == std::errc() && ptr == end;
}

std::optional<Arguments> parse_arguments(int argc, char** argv) {
  Arguments args;
  bool have_port = false;
  // The bound keeps argv[i + 1] valid, so a last flag without a value never enters the loop. In
  // `--port 0 --data-dir` the loop reads one pair, and the parity check below refuses the three
  // arguments.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    const char* value = argv[i + 1];
    if (flag == "--data-dir") {
      args.data_dir = value;
    } else if (flag == "--port") {
      if (!parse_number(value, args.port)) return std::nullopt;
      have_port = true;
    } else if (flag == "--api-url") {
      args.api_url = value;
    } else if (flag == "--sync-pause-ms") {
      std::int64_t ms = 0;
      if (!parse_number(value, ms) || ms < 0) return std::nullopt;
      args.sync_pause = std::chrono::milliseconds(ms);
    } else {
      return std::nullopt;
    }
  }
  // Port 0 is a valid request for any free port, so a missing --port is known by have_port and not
  // by the value.
  if ((argc - 1) % 2 != 0 || args.data_dir.empty() || !have_port) return std::nullopt;
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ombry;
  const auto args = parse_arguments(argc, argv);
  if (!args) {
    std::fprintf(stderr, "usage: ombry-devhost --data-dir DIR --port P [--api-url URL] [--sync-pause-ms N]\n");
    return 2;
  }

  auto assets =
      shell::webkit::EmbeddedAssets::parse(std::span<const std::uint8_t>(ombry_assets_blob, ombry_assets_blob_end));
  if (!assets) {
    std::fprintf(stderr, "%s\n", assets.error().c_str());
    return 1;
  }

  const std::filesystem::path data_dir = args->data_dir;
  const AppHandle app([data_dir] { return std::expected<std::filesystem::path, std::string>(data_dir); }, nullptr);
  // The hook must not start its own sync engine, because the one below runs with this host's
  // address and pauses.
  if (auto setup = setup_hook(app, {.start_sync_engine = false, .pool = {}}); !setup) {
    std::fprintf(stderr, "%s\n", setup.error().c_str());
    return 1;
  }

  CommandTable table = build_command_table();
  shell::add_secrets_commands(table);
  CommandRunner runner(std::move(table), app);
  auto server = devhost::DevhostServer::start({.port = args->port,
                                               .assets = &*assets,
                                               .runner = &runner,
                                               .built_api_url = OMBRY_API_URL,
                                               .test_api_url = args->api_url});
  if (!server) {
    std::fprintf(stderr, "%s\n", server.error().c_str());
    return 1;
  }
  // The sink keeps this bare pointer, so it is cleared at the end of main while the server still
  // exists.
  devhost::DevhostServer* const events = server->get();
  app.set_event_sink(
      [events](std::string_view event, std::string payload) { events->broadcast(event, std::move(payload)); });
  runner.open();

  // One option replaces both waits: 20 gives 20 ms for each, and without it each keeps its own
  // default.
  const auto cycle_pause = args->sync_pause.value_or(sync_engine::SyncEngine::kCyclePause);
  const auto replay_wait = args->sync_pause.value_or(sync_engine::SyncEngine::kReplayWait);
  std::jthread engine([app, url = args->api_url, cycle_pause, replay_wait](std::stop_token stop) {
    sync_engine::SyncEngine(app, url, cycle_pause, replay_wait).run(stop);
  });

  std::printf("ombry-devhost listening on http://127.0.0.1:%u/\n", static_cast<unsigned>((*server)->port()));
  // Stdout to a pipe is block buffered, so without the flush a waiting test would not see the
  // line.
  std::fflush(stdout);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // GLib calls this from the loop and not inside the signal handler, so ordinary GLib calls are
  // allowed here.
  const auto quit = +[](gpointer data) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGTERM, quit, loop);
  g_unix_signal_add(SIGINT, quit, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);

  app.set_event_sink(nullptr);
  engine.request_stop();
  engine.join();
  return 0;
}
