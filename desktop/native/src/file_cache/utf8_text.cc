// UTF-8 cleaning of file names. Any thread.
#include "file_cache/utf8_text.h"

#include <cstddef>
#include <optional>

namespace ombry::file_cache {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One decoded unit: a character, or a byte that starts no valid sequence (code = nullopt).
struct Unit {
  std::optional<char32_t> code;
  std::size_t length;
};

// Decodes the UTF-8 sequence at the start of `text`; an ill-formed start is one byte long
// unless a longer maximal prefix of a valid sequence is present (the replacement practice of
// the Unicode standard).
Unit decode(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};
  std::size_t need;
  char32_t code;
  unsigned char low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, code = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, code = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, code = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return {std::nullopt, 1};
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (i >= text.size()) return {std::nullopt, i};
    const unsigned char b = byte(i);
    if (b < low || b > high) return {std::nullopt, i};
    low = 0x80, high = 0xBF;
    code = (code << 6) | (b & 0x3F);
  }
  return {code, need + 1};
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Unit unit = decode(bytes.substr(i));
    if (unit.code) {
      out.append(bytes.substr(i, unit.length));
    } else {
      append_utf8(out, kReplacement);
    }
    i += unit.length;
  }
  return out;
}

}  // namespace ombry::file_cache
