// Bridge messages as the window and the devhost read them: which are parsed at once, which later,
// and what each gives the command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatch/bridge_message.h"

namespace ombry {
namespace {

// What a message comes to: the rejection, or the name, id and payload (parsed later or not).
struct Outcome {
  // Empty when the message was accepted. On a rejection it is the only member set, so the others
  // are compared at their defaults.
  std::string error{};
  std::string name{};
  // Stays null when the message has no id.
  Json id{};
  bool later = false;
  std::string payload{};  // the JSON value's text, or "raw:" and the bytes
};

// Flattens the three possible results into one string, so that a case needs only an equality
// check. No JSON text starts with "error:" or "raw:", so the kinds cannot be confused; bytes 0 and
// 255 give "raw:0,255,".
std::string describe(const std::expected<Payload, std::string>& payload) {
  if (!payload) return "error:" + payload.error();
  if (const auto* json = std::get_if<Json>(&*payload)) return json->dump();
  std::string bytes = "raw:";
  for (const std::byte byte : std::get<RawBytes>(*payload)) bytes += std::to_string(static_cast<int>(byte)) + ",";
  return bytes;
}

// Gives the reader a view of shared text together with its owner, then drops the local reference
// before calling a maker. A maker that kept only the view would read freed memory here.
Outcome read(const std::string& text) {
  auto owner = std::make_shared<std::string>(text);
  auto message = read_bridge_message(*owner, owner);
  owner.reset();  // a maker must hold the text itself
  if (!message) return {.error = message.error()};
  Outcome outcome{.name = message->name, .id = message->id};
  if (auto* maker = std::get_if<PayloadMaker>(&message->args)) {
    outcome.later = true;
    // A failure inside the maker lands in the payload, not in `error`, because the name and id
    // were already accepted.
    outcome.payload = describe((*maker)());
  } else {
    outcome.payload = describe(std::get<Payload>(message->args));
  }
  return outcome;
}

// A message of at least the size parsed later: `head` then a long string member, then `tail`.
std::string large(const std::string& head, const std::string& tail = "}") {
  // The padding alone reaches the threshold, so the length of `head` does not matter. `head` must
  // be an object left open after at least one member, because a comma follows it.
  return head + ",\"pad\":\"" + std::string(kParseLaterBytes, 'A') + "\"" + tail;
}

// The small cases settle what each form gives. The large ones vary the head or the tail: an id
// followed by a plain name allows parsing later, while a dotted name, an escaped name or a missing
// id falls back to parsing at once.
TEST(BridgeMessage, ReadsEachFormAsTheCommandTakesIt) {
  struct Case {
    const char* what;
    std::string text;
    Outcome expected;
  };
  const std::string malformed(kMalformedMessage);
  // Left without its closing brace because large() appends to it. Three cases share it and differ
  // only in the tail: closed, cut short, or closed after a second name.
  const std::string big_args = "{\"id\":3,\"name\":\"cache_pages\",\"args\":{\"pages\":[]}";
  const std::vector<Case> cases = {
      {"args with an id",
       R"({"id":7,"name":"greet","args":{"name":"x"}})",
       {.name = "greet", .id = 7, .payload = R"({"name":"x"})"}},
      {"no id (the devhost)", R"({"name":"greet","args":[1]})", {.name = "greet", .payload = "[1]"}},
      {"absent args are an empty object",
       R"({"id":1,"name":"get_sync_queue_count"})",
       {.name = "get_sync_queue_count", .id = 1, .payload = "{}"}},
      {"null args stay null", R"({"name":"x","args":null})", {.name = "x", .payload = "null"}},
      {"raw bytes; a non-byte is 0",
       R"({"id":2,"name":"up","raw":[0,255,"a",-1]})",
       {.name = "up", .id = 2, .payload = "raw:0,255,0,0,"}},
      {"raw that is not an array leaves the args",
       R"({"name":"up","raw":5,"args":{"a":1}})",
       {.name = "up", .payload = R"({"a":1})"}},
      {"not JSON", "{\"name\":", {.error = malformed}},
      {"not an object", R"(["greet"])", {.error = malformed}},
      {"no name", R"({"args":{}})", {.error = malformed}},
      {"a name that is not a string", R"({"name":5})", {.error = malformed}},
      {"large with a head: parsed later",
       large(big_args),
       {.name = "cache_pages", .id = 3, .later = true, .payload = R"({"pages":[]})"}},
      {"large raw bytes: parsed later",
       large(R"({"id":4,"name":"up","raw":[1,2])"),
       {.name = "up", .id = 4, .later = true, .payload = "raw:1,2,"}},
      {"large and broken: rejected in its turn",
       large(big_args, ""),
       {.name = "cache_pages", .id = 3, .later = true, .payload = "error:" + malformed}},
      {"large whose body names another command",
       large(big_args, R"(,"name":"other"})"),
       {.name = "cache_pages", .id = 3, .later = true, .payload = "error:" + malformed}},
      {"large with a dotted name: parsed at once",
       large(R"({"id":5,"name":"updater.check","args":{})"),
       {.name = "updater.check", .id = 5, .payload = "{}"}},
      {"large without the id first: parsed at once",
       large(R"({"name":"up","args":{})"),
       {.name = "up", .payload = "{}"}},
      {"large with an escaped name: parsed at once",
       large(R"({"id":6,"name":"a\u0062","args":{})"),
       {.name = "ab", .id = 6, .payload = "{}"}},
  };
  for (const auto& c : cases) {
    const Outcome outcome = read(c.text);
    // These checks do not stop the loop, so one failing case does not hide the others; `what`
    // tells which one it was.
    EXPECT_EQ(outcome.error, c.expected.error) << c.what;
    EXPECT_EQ(outcome.name, c.expected.name) << c.what;
    EXPECT_EQ(outcome.id, c.expected.id) << c.what;
    EXPECT_EQ(outcome.later, c.expected.later) << c.what;
    EXPECT_EQ(outcome.payload, c.expected.payload) << c.what;
  }
}

// A payload that is JSON is embedded as it stands: "status" stays before "pending", which
// rewriting with sorted keys would swap. Other text becomes a JSON string, and the lone byte 0xFF
// in it becomes the replacement character, EF BF BD.
TEST(BridgeMessage, EventsCarryTheirPayloadAsWritten) {
  struct Case {
    std::string event;
    std::string payload;
    std::string expected;
  };
  const Case cases[] = {
      {"sync-status", R"({"status":"idle","pending":0})",
       R"({"event":"sync-status","payload":{"status":"idle","pending":0}})"},
      {"quote\"d", "null", R"({"event":"quote\"d","payload":null})"},
      {"text", "not json", R"({"event":"text","payload":"not json"})"},
      {"bad", "\xff", "{\"event\":\"bad\",\"payload\":\"\xEF\xBF\xBD\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(event_json(c.event, c.payload), c.expected) << c.event;
}

}  // namespace
}  // namespace ombry
