// The release manifest at the update feed: one JSON object
//   {"version": "0.2.0", "date": "<RFC 3339>", "notes": "...", "url": "<package URL>",
//    "signature": "<base64 of the package's .minisig file>"}
// and the ordering of version texts. Pure functions; any thread.
#pragma once

#include <compare>
#include <expected>
#include <string>
#include <string_view>

namespace ombry::shell::updater {

struct ReleaseManifest {
  std::string version;
  std::string date;
  std::string notes;
  std::string url;
  std::string signature;  // the text of the .minisig file, decoded from base64
};

std::expected<ReleaseManifest, std::string> parse_release_manifest(std::string_view json_text);

// Orders "MAJOR.MINOR.PATCH[-PRE]" texts (any number of numeric parts); a pre-release sorts before
// its release. An unreadable version is an error.
std::expected<std::strong_ordering, std::string> compare_versions(std::string_view a, std::string_view b);

}  // namespace ombry::shell::updater
