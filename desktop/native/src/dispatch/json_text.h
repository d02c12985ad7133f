// Compact JSON text written straight from strings, byte for byte what the JSON library writes
// (invalid UTF-8 replaced, not refused), at a fraction of its cost per byte. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ombry {

// Length of the well-formed UTF-8 sequence starting at `at` (lead byte >= 0x80), or 0.
std::size_t utf8_sequence(std::string_view text, std::size_t at);

// Appends `text` as a JSON string literal.
void append_json_string(std::string& out, std::string_view text);

// Appends `value` as compact JSON text.
void append_json_text(std::string& out, const nlohmann::json& value);
std::string json_text(const nlohmann::json& value);

}  // namespace ombry
