// Standard base64 (RFC 4648 alphabet, "=" padding) through libsodium's strict codec: padding is
// required, and line breaks or any other characters are refused. Any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace ombry::file_cache {

std::expected<std::string, std::string> decode_base64(std::string_view text);
std::string encode_base64(std::string_view bytes);

}  // namespace ombry::file_cache
