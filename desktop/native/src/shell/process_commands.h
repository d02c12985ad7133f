// The process plugin's commands, `process.exit` and `process.restart`. Registered at start-up;
// the handlers run on the command thread and hand the actual exit to the shell's callbacks.
#pragma once

#include <functional>

#include "dispatch/command_table.h"

namespace ombry::shell {

struct ProcessControl {
  // Ends the process with the given status. Called on the command thread; marshal as needed.
  std::function<void(int code)> exit;
  // Replaces the process with a fresh start of the same program.
  std::function<void()> restart;
};

// `process.exit` takes an optional integer `code` (default 0); `process.restart` takes nothing.
// Both answer null before the process goes away.
void add_process_commands(CommandTable& table, ProcessControl control);

}  // namespace ombry::shell
