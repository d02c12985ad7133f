// Minisign signature checks over libsodium. Any thread.
#include "shell/updater/minisign.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace ombry::shell::updater {
namespace {

// Parses minisign keys and signature files into fixed-size fields and verifies them with
// libsodium. Checking runs in a fixed order: the key id, the signature over the package or its
// digest, then the second signature over the trusted comment. The algorithm mark found while
// parsing decides whether the raw bytes or a 64-byte BLAKE2b digest is checked. Parsing goes
// through decode_base64, which initialises libsodium, so it has to come before the other crypto
// calls.
constexpr std::size_t kSignatureBytes = 2 + 8 + crypto_sign_BYTES;
// Both binary forms start with a two-byte algorithm mark and an eight-byte key id. A key is 2 + 8
// + 32 = 42 bytes, a signature 2 + 8 + 64 = 74.
constexpr std::size_t kPublicKeyBytes = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
constexpr std::string_view kUntrusted = "untrusted comment:";
// The space at the end belongs to the prefix: what follows is signed text, and one extra byte
// would break its verification.
constexpr std::string_view kTrusted = "trusted comment: ";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b": a final line
// break adds no empty line, but an empty line in the middle is kept, so positions stay true.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// sodium_init answers 1 when it already ran, which counts as ready. The static runs it once even
// when threads race, and a failure is remembered.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Filled by parse_signature with nothing verified yet: the trusted comment must not be relied on
// before check_trusted_comment has passed.
struct ParsedSignature {
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, crypto_sign_BYTES> global_signature{};
};

std::expected<ParsedSignature, std::string> parse_signature(std::string_view file) {
  const auto lines = lines_of(file);
  // The count comes first so that the indexes exist. Lines after the fourth are ignored.
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return std::unexpected(std::string("update signature is not a minisign signature"));
  }
  const auto signature = decode_base64(lines[1]);
  const auto global = decode_base64(lines[3]);
  // The exact sizes are what keep the copies below within bounds.
  if (!signature || signature->size() != kSignatureBytes || !global || global->size() != crypto_sign_BYTES) {
    return std::unexpected(std::string("update signature is malformed"));
  }
  ParsedSignature parsed;
  const std::string_view algorithm(signature->data(), 2);
  // The two marks differ only in case: "ED" signs a digest of the package, "Ed" the package
  // itself.
  if (algorithm == "ED") {
    parsed.prehashed = true;
  } else if (algorithm != "Ed") {
    return std::unexpected(std::string("update signature uses an unsupported algorithm"));
  }
  std::memcpy(parsed.key_id.data(), signature->data() + 2, 8);
  std::memcpy(parsed.signature.data(), signature->data() + 10, crypto_sign_BYTES);
  // Copied without trimming, because spaces at its end are part of the signed bytes.
  parsed.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(parsed.global_signature.data(), global->data(), crypto_sign_BYTES);
  return parsed;
}

// The id is only a label that gives a clearer error for the wrong key; the proof lies in the
// signature checks.
std::expected<void, std::string> check_key_id(const MinisignPublicKey& key, const ParsedSignature& parsed) {
  if (parsed.key_id != key.key_id) {
    return std::unexpected(std::string("update signature was made with another key"));
  }
  return {};
}

std::expected<void, std::string> check_trusted_comment(const MinisignPublicKey& key, const ParsedSignature& parsed) {
  // The second signature covers the 64 signature bytes followed by the comment, so a 20-byte
  // comment makes an 84-byte message. This ties the comment to its signature: one copied from
  // another file fails.
  std::vector<std::uint8_t> global_message(parsed.signature.begin(), parsed.signature.end());
  global_message.insert(global_message.end(), parsed.trusted_comment.begin(), parsed.trusted_comment.end());
  if (crypto_sign_verify_detached(parsed.global_signature.data(), global_message.data(), global_message.size(),
                                  key.key.data()) != 0) {
    return std::unexpected(std::string("update signature's trusted comment does not verify"));
  }
  return {};
}

// `signed_bytes` must already fit the algorithm: the callers pass the message for "Ed" and its
// digest for "ED".
std::expected<void, std::string> check(const MinisignPublicKey& key, const ParsedSignature& parsed,
                                       std::span<const std::uint8_t> signed_bytes) {
  if (auto id = check_key_id(key, parsed); !id) return id;
  if (crypto_sign_verify_detached(parsed.signature.data(), signed_bytes.data(), signed_bytes.size(), key.key.data()) !=
      0) {
    return std::unexpected(std::string("update signature does not match the package"));
  }
  return check_trusted_comment(key, parsed);
}

}  // namespace

std::expected<std::string, std::string> decode_base64(std::string_view text) {
  if (!sodium_ready()) return std::unexpected(std::string("libsodium could not be initialised"));
  const std::string_view trimmed = trim(text);
  // Four characters hold at most three bytes, and the extra three cover a remainder: 10 characters
  // get 10 / 4 * 3 + 3 = 9 bytes of room.
  std::string out(trimmed.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are set to be skipped, so a line break inside is invalid. Because `end` is
  // passed, libsodium can succeed after stopping early; the comparison below turns that into an
  // error.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), trimmed.data(), trimmed.size(),
                        nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != trimmed.data() + trimmed.size()) {
    return std::unexpected(std::string("invalid base64"));
  }
  out.resize(length);
  return out;
}

std::expected<MinisignPublicKey, std::string> parse_public_key(std::string_view configured) {
  const std::string_view trimmed = trim(configured);
  if (trimmed.empty()) return std::unexpected(std::string("no update public key is configured"));
  std::string key_line(trimmed);
  // Both accepted forms are base64, so the decoded text tells them apart. A bare key line decodes
  // to bytes that start with "Ed", not with the comment prefix, and stays as it is.
  if (const auto file = decode_base64(trimmed); file && file->starts_with(kUntrusted)) {
    const auto lines = lines_of(*file);
    if (lines.size() < 2) return std::unexpected(std::string("update public key is malformed"));
    key_line = std::string(trim(lines[1]));
  }
  const auto raw = decode_base64(key_line);
  // A key carries "Ed" for both kinds of signature; "ED" is accepted only in signatures.
  if (!raw || raw->size() != kPublicKeyBytes || raw->compare(0, 2, "Ed") != 0) {
    return std::unexpected(std::string("update public key is malformed"));
  }
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, crypto_sign_PUBLICKEYBYTES);
  return key;
}

std::expected<void, std::string> verify_signature(const MinisignPublicKey& key, std::string_view signature_file,
                                                  std::span<const std::uint8_t> message) {
  const auto parsed = parse_signature(signature_file);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->prehashed) return check(key, *parsed, message);
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  // The digest must have the full 64 bytes and no key, as in verify_file_signature, or the same
  // package would verify in one function and fail in the other.
  crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
  return check(key, *parsed, digest);
}

std::expected<std::string, std::string> verified_trusted_comment(const MinisignPublicKey& key,
                                                                 std::string_view signature_file) {
  auto parsed = parse_signature(signature_file);
  if (!parsed) return std::unexpected(parsed.error());
  if (auto id = check_key_id(key, *parsed); !id) return std::unexpected(id.error());
  if (auto comment = check_trusted_comment(key, *parsed); !comment) return std::unexpected(comment.error());
  // Moved out only after both checks, so an unverified comment does not leave this function.
  return std::move(parsed->trusted_comment);
}

std::expected<void, std::string> verify_file_signature(const MinisignPublicKey& key, std::string_view signature_file,
                                                       const std::filesystem::path& file) {
  const auto parsed = parse_signature(signature_file);
  if (!parsed) return std::unexpected(parsed.error());
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected("cannot read the downloaded package: " + file.string());
  if (!parsed->prehashed) {
    // A plain signature is verified over the whole message at once, so the file is read into
    // memory.
    const std::vector<std::uint8_t> message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return check(key, *parsed, message);
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<char> buffer(1 << 16);
  // The last read usually comes up short and ends the loop, yet its bytes count: 100000 bytes
  // arrive as 65536 and then 34464.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = in.gcount();
    if (got > 0)
      crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                static_cast<unsigned long long>(got));
  }
  // Tells a read error from the normal end of file; otherwise a half-read package would be
  // reported as a wrong signature.
  if (in.bad()) return std::unexpected("cannot read the downloaded package: " + file.string());
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  return check(key, *parsed, digest);
}

}  // namespace ombry::shell::updater
