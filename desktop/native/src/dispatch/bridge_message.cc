// Bridge messages: the head read without parsing, the payload moved out of the parsed message,
// and the reply and event texts. Any thread.
#include "dispatch/bridge_message.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

#include "dispatch/json_text.h"
#include "dispatch/message_json.h"

namespace ombry {
namespace {

struct MessageHead {
  std::int64_t id = 0;
  std::string name;
};

// The window's page script writes {"id":N,"name":"..." first; nullopt when the text starts
// otherwise.
std::optional<MessageHead> read_head(std::string_view text) {
  constexpr std::string_view kId = "{\"id\":";
  constexpr std::string_view kName = ",\"name\":\"";
  if (!text.starts_with(kId)) return std::nullopt;
  MessageHead head;
  const char* digits = text.data() + kId.size();
  const auto [end, error] = std::from_chars(digits, text.data() + text.size(), head.id);
  if (error != std::errc() || head.id < 0) return std::nullopt;
  std::string_view rest(end, static_cast<std::size_t>(text.data() + text.size() - end));
  if (!rest.starts_with(kName)) return std::nullopt;
  rest.remove_prefix(kName.size());
  const auto close = rest.find_first_of("\"\\");
  if (close == std::string_view::npos || rest[close] != '"') return std::nullopt;
  head.name = rest.substr(0, close);
  return head;
}

bool is_well_formed(const std::optional<Json>& message) {
  return message && message->is_object() && message->contains("name") && (*message)["name"].is_string();
}

// The command's payload from a parsed message: its raw bytes, or its args (moved, not copied:
// file contents can be megabytes), or an empty object.
Payload payload_of(Json& parsed) {
  if (const auto raw = parsed.find("raw"); raw != parsed.end() && raw->is_array()) {
    RawBytes bytes;
    bytes.reserve(raw->size());
    for (const Json& byte : *raw) {
      bytes.push_back(static_cast<std::byte>(byte.is_number_unsigned() ? byte.get<std::uint8_t>() : 0));
    }
    return bytes;
  }
  if (const auto args = parsed.find("args"); args != parsed.end()) return std::move(*args);
  return Json::object();
}

}  // namespace

std::expected<BridgeMessage, std::string> read_bridge_message(std::string_view text, std::shared_ptr<const void> keep) {
  if (auto head = text.size() >= kParseLaterBytes ? read_head(text) : std::nullopt;
      head && head->name.find('.') == std::string::npos) {
    PayloadMaker later = [text, keep = std::move(keep), name = head->name]() -> std::expected<Payload, std::string> {
      auto parsed = parse_message_json(text);
      if (!is_well_formed(parsed) || (*parsed)["name"] != name) return std::unexpected(std::string(kMalformedMessage));
      return payload_of(*parsed);
    };
    return BridgeMessage{.id = head->id, .name = std::move(head->name), .args = std::move(later)};
  }
  auto parsed = parse_message_json(text);
  if (!is_well_formed(parsed)) return std::unexpected(std::string(kMalformedMessage));
  return BridgeMessage{
      .id = parsed->value("id", Json()), .name = (*parsed)["name"].get<std::string>(), .args = payload_of(*parsed)};
}

std::string reply_json(const Answer& answer, const Json* id) {
  // Keys in ascending order, as the JSON library writes objects.
  std::string out = "{";
  if (!answer) {
    out += "\"error\":";
    append_json_string(out, answer.error());
    if (id) out += ',';
  }
  if (id) {
    out += "\"id\":";
    append_json_text(out, *id);
  }
  if (answer) {
    out += id ? ",\"ok\":" : "\"ok\":";
    append_json_text(out, *answer);
  }
  out += '}';
  return out;
}

std::string event_json(std::string_view event, const std::string& payload_json) {
  const auto dump = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
  const std::string payload = Json::accept(payload_json) ? payload_json : dump(Json(payload_json));
  return "{\"event\":" + dump(Json(std::string(event))) + ",\"payload\":" + payload + "}";
}

}  // namespace ombry
