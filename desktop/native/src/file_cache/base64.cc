// Base64 over libsodium. Any thread.
#include "file_cache/base64.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <stdexcept>

namespace ombry::file_cache {
namespace {

constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

// A table, not find_first_not_of: that searches the alphabet once per character, which on a
// 10 MiB file costs more than the decoding itself.
constexpr std::array<bool, 256> kInAlphabet = [] {
  std::array<bool, 256> table{};
  for (const char c : kAlphabet) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

void ensure_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  });
}

}  // namespace

std::expected<std::string, std::string> decode_base64(std::string_view text) {
  ensure_sodium();
  // libsodium reads the bytes as signed chars, which lets some bytes above 0x7f pass for digits.
  if (!std::ranges::all_of(text, [](char c) { return kInAlphabet[static_cast<unsigned char>(c)]; })) {
    return std::unexpected(std::string("invalid base64 data"));
  }
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // No ignore set and no end pointer: every character must belong to the encoding.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, kVariant) != 0) {
    return std::unexpected(std::string("invalid base64 data"));
  }
  bytes.resize(length);
  return bytes;
}

std::string encode_base64(std::string_view bytes) {
  ensure_sodium();
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    kVariant);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

}  // namespace ombry::file_cache
