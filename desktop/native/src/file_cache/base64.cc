// Base64 over libsodium. Any thread.
#include "file_cache/base64.h"

#include <sodium.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace ombry::file_cache {
namespace {

constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
// libsodium refuses every ASCII byte outside the alphabet, but it reads bytes as signed chars,
// which lets some bytes above 0x7f pass for digits. Those are looked for here, eight at a time: a
// check per character cost more on a 10 MiB file than the decoding itself.
bool has_byte_above_ascii(std::string_view text) {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    seen |= word;
  }
  for (; i < text.size(); ++i) seen |= static_cast<unsigned char>(text[i]);
  return (seen & 0x8080808080808080ULL) != 0;
}

void ensure_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  });
}

}  // namespace

std::expected<std::string, std::string> decode_base64(std::string_view text) {
  ensure_sodium();
  if (has_byte_above_ascii(text)) return std::unexpected(std::string("invalid base64 data"));
  std::string bytes;
  int status = 0;
  // Written over without zeroing first; no ignore set and no end pointer: every character must
  // belong to the encoding.
  bytes.resize_and_overwrite(text.size() / 4 * 3 + 3, [&](char* out, std::size_t capacity) {
    std::size_t length = 0;
    status = sodium_base642bin(reinterpret_cast<unsigned char*>(out), capacity, text.data(), text.size(), nullptr,
                               &length, nullptr, kVariant);
    return status == 0 ? length : 0;
  });
  if (status != 0) return std::unexpected(std::string("invalid base64 data"));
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
