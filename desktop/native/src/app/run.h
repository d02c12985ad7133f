// Start-up: assembles the application (plugins, the ombry-local scheme, the setup hook, the
// command table, the embedded configuration and assets) and runs the event loop. Main thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace ombry {

namespace shell::webkit {
class Harness;
}

// The sync engine's service address and pause, when not the build's.
struct EngineTarget {
  std::string base_url;
  std::chrono::milliseconds pause{0};  // 0: the engine's own pauses
};

// What the test build changes; the program a user runs starts with none of it.
struct RunOptions {
  std::shared_ptr<shell::webkit::Harness> harness;
  std::optional<EngineTarget> engine;
};

// Never returns while the program runs; the exit status when start-up fails. `argv` is kept for
// process.restart.
int run(int argc, char** argv, RunOptions options = {});

}  // namespace ombry
