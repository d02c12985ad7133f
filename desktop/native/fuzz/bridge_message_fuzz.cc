// Any text as a bridge message, and its arguments through the real command table against a
// throw-away database. A name that is not a command picks one by the text's first byte, so every
// command's argument extraction is reached.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "dispatch/bridge_message.h"
#include "dispatch/command_table.h"
#include "fuzz_support.h"

namespace {

// Commands that reach the network are left out: a fuzzer must not make requests.
bool offline(std::string_view name) { return name != "check_server_reachable"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ombry;
  static const CommandTable table = build_command_table();
  const auto& app = fuzz::fuzz_app();

  const auto text = std::make_shared<const std::string>(fuzz::as_text(data, size));
  auto message = read_bridge_message(*text, text);
  if (!message) {
    if (message.error() != kMalformedMessage) fuzz::broken("unexpected rejection text");
    (void)reply_json(std::unexpected(message.error()));
    return 0;
  }
  const Command* command = nullptr;
  for (const auto& entry : table) {
    if (entry.name == message->name) command = &entry;
  }
  if (command == nullptr) command = &table[(size == 0 ? 0 : data[0]) % table.size()];
  if (!offline(command->name)) return 0;

  Payload payload;
  if (auto* made = std::get_if<PayloadMaker>(&message->args)) {
    auto parsed = (*made)();
    if (!parsed) return 0;
    payload = std::move(*parsed);
  } else {
    payload = std::get<Payload>(message->args);
  }
  const Answer answer = command->handler(app, payload);
  const std::string reply = reply_json(answer, message->id.is_null() ? nullptr : &message->id);
  if (!Json::accept(reply)) fuzz::broken("reply is not JSON");
  return 0;
}
