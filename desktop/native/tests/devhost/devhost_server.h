// The devhost's HTTP server on 127.0.0.1 (libsoup): the embedded web application by the shell's
// fallback rules, the command bridge as POST /__bridge/invoke and server-sent events at
// GET /__bridge/events, and the ombry-local files under /__local/<id>. Requests run on the GLib
// default main context; commands and local files run on the command thread and their replies come
// back through the main loop. broadcast() may be called from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "dispatch/command_runner.h"
#include "shell/webkit/embedded_assets.h"

namespace ombry::devhost {

class DevhostServer {
 public:
  struct Options {
    std::uint16_t port = 0;  // 0 = any free port
    const shell::webkit::EmbeddedAssets* assets = nullptr;
    CommandRunner* runner = nullptr;
    // The web application probes the service address it was built with; the devhost sends those
    // probes to the service the tests started instead (empty = no rewrite).
    std::string built_api_url;
    std::string test_api_url;
  };

  static std::expected<std::unique_ptr<DevhostServer>, std::string> start(const Options& options);
  ~DevhostServer();
  DevhostServer(const DevhostServer&) = delete;
  DevhostServer& operator=(const DevhostServer&) = delete;

  std::uint16_t port() const;

  // Sends the event to every open event stream; events before a page subscribes are lost.
  void broadcast(std::string_view event, std::string payload_json);

 private:
  struct Impl;
  explicit DevhostServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ombry::devhost
