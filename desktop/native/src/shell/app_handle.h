// The application handle: cheap to copy, shared by the shell, the commands and the sync engine.
// Thread-safe: emit, state and paths may be used from any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "shell/state_registry.h"

namespace ombry::shell {

// Delivers an event to every window (or the test host's listeners). Called from any thread; the
// sink itself marshals to whatever thread its windows live on.
using EventSink = std::function<void(std::string_view event, std::string payload_json)>;

using DataDirResolver = std::function<std::expected<std::filesystem::path, std::string>()>;

class AppHandle {
 public:
  // A handle with the XDG data directory and no event sink.
  AppHandle();
  AppHandle(DataDirResolver data_dir, EventSink sink);

  // Emits `event` with a JSON payload to all windows. Events sent before a page listens are lost.
  void emit(std::string_view event, std::string payload_json) const;

  std::expected<std::filesystem::path, std::string> app_data_dir() const;

  StateRegistry& state() const { return shared_->state; }

  // Replaces the sink (the shell installs its own once the window exists).
  void set_event_sink(EventSink sink) const;

 private:
  struct Shared {
    DataDirResolver data_dir;
    mutable std::mutex sink_mutex;
    EventSink sink;
    StateRegistry state;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace ombry::shell
