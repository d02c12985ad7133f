// Verification of minisign signatures (Ed25519, plain "Ed" or BLAKE2b-512 prehashed "ED") with
// libsodium. Pure functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace ombry::shell::updater {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Reads the key as configured: base64 of the two-line public-key file (comment line, key line),
// or the key line itself.
std::expected<MinisignPublicKey, std::string> parse_public_key(std::string_view configured);

// Checks the text of a .minisig file against the given bytes: key id, signature and the
// signature over the trusted comment.
std::expected<void, std::string> verify_signature(const MinisignPublicKey& key, std::string_view signature_file,
                                                  std::span<const std::uint8_t> message);

// The trusted comment of a .minisig file once its key id and its signature over the comment
// verify; the signed bytes themselves are not needed.
std::expected<std::string, std::string> verified_trusted_comment(const MinisignPublicKey& key,
                                                                 std::string_view signature_file);

// Same for a file on disk, read in pieces for prehashed signatures.
std::expected<void, std::string> verify_file_signature(const MinisignPublicKey& key, std::string_view signature_file,
                                                       const std::filesystem::path& file);

// Standard base64 with padding (RFC 4648); surrounding whitespace is ignored.
std::expected<std::string, std::string> decode_base64(std::string_view text);

}  // namespace ombry::shell::updater
