// Exit and restart commands. Command thread.
#include "shell/process_commands.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace ombry::shell {

// Registers two commands that pass exit and restart requests to the shell's callbacks. The
// callbacks move into one constant block owned jointly by both handlers, so they outlive this call
// for as long as a handler does.
void add_process_commands(CommandTable& table, ProcessControl control) {
  const auto shared = std::make_shared<const ProcessControl>(std::move(control));

  table.push_back({"process.exit", false, [shared](const AppHandle&, Payload& payload) -> Answer {
                     std::int64_t code = 0;
                     // A payload that is not a JSON object, or whose code is absent or null, keeps
                     // the default 0. Any other value must be accepted by take, or its error
                     // becomes the answer.
                     const bool has_code =
                         std::holds_alternative<Json>(payload) && std::get<Json>(payload).is_object() &&
                         std::get<Json>(payload).contains("code") && !std::get<Json>(payload)["code"].is_null();
                     if (has_code) {
                       std::string error;
                       if (!dispatch::take(payload, "process.exit", "code", code, error)) {
                         return std::unexpected(std::move(error));
                       }
                     }
                     // Checked before the cast: 2147483648 fits the 64-bit variable but not a
                     // 32-bit int, and is refused rather than changed.
                     if (code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max()) {
                       return std::unexpected(std::string("process.exit: code out of range"));
                     }
                     // Without a callback this still answers null, whereas restart answers with an
                     // error.
                     if (shared->exit) shared->exit(static_cast<int>(code));
                     return Json(nullptr);
                   }});

  table.push_back({"process.restart", false, [shared](const AppHandle&, Payload&) -> Answer {
                     if (!shared->restart) return std::unexpected(std::string("process.restart is not available"));
                     shared->restart();
                     return Json(nullptr);
                   }});
}

}  // namespace ombry::shell
