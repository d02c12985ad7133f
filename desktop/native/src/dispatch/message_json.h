// Reads the JSON text of bridge messages. Any thread.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ombry {

// The value of `text`, or nullopt when it is not JSON. Gives exactly what nlohmann's parser gives
// (integers as written, duplicate keys keep the last); long strings such as base64 file contents
// are read by simdjson at memory speed, and anything it declines goes through nlohmann.
std::optional<nlohmann::json> parse_message_json(std::string_view text);

}  // namespace ombry
