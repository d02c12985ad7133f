// The bridge's message format, shared by the window and the devhost: reading a message sent by the
// page, which messages are parsed later on the command thread, and the texts sent back (replies
// and events). Any thread.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "dispatch/command.h"

namespace ombry {

// Messages this long are parsed on the command thread, in their turn, so that the host's main
// loop is not held for the tens of milliseconds that megabytes take.
inline constexpr std::size_t kParseLaterBytes = 1 << 20;

inline constexpr std::string_view kMalformedMessage = "malformed bridge message";

// The arguments of an invocation: parsed, or (for a message of megabytes) parsed when it runs.
using MessageArgs = std::variant<Payload, PayloadMaker>;

// {"id":N,"name":NAME,"args":VALUE} or {"id":N,"name":NAME,"raw":[bytes]}; without "id" from the
// devhost's page. Absent args are an empty object.
struct BridgeMessage {
  Json id;  // null when the message has none
  std::string name;
  MessageArgs args;
};

// Reads one message; kMalformedMessage when it is not an object with a string "name". A text of
// kParseLaterBytes or more that starts {"id":N,"name":"NAME" with no dot in NAME (dotted names are
// the window's plugins, run on its main loop) is only looked at: its args are a maker that parses
// `text` when called, holding `keep`, the owner of `text`, until then.
std::expected<BridgeMessage, std::string> read_bridge_message(std::string_view text, std::shared_ptr<const void> keep);

// The reply text: {"ok": answer} or {"error": message}, with "id" when given.
std::string reply_json(const Answer& answer, const Json* id = nullptr);

// {"event":EVENT,"payload":PAYLOAD}: the payload as written when it is JSON (re-serialising it
// would reorder its keys), else as a JSON string.
std::string event_json(std::string_view event, const std::string& payload_json);

}  // namespace ombry
