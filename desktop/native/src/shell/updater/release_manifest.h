// The release manifest at the update feed: one JSON object
//   {"version": "0.2.0", "date": "<RFC 3339>", "notes": "...", "url": "<package URL>",
//    "signature": "<base64 of the package's .minisig file>",
//    "packages": {"archive": {"url": ..., "signature": ...}, "deb": {"url": ..., "signature": ...}}}
// where the top-level "url" and "signature" are the archive's (what every installed copy reads),
// and "packages" names the package of each installation form; the version that a package's
// signature vouches for, and the ordering of version texts. The manifest itself is not signed;
// only each signature's trusted comment is. Pure functions; any thread.
#pragma once

#include <compare>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace ombry::shell::updater {

// How a copy of the program was installed, and so which package of a release replaces it.
enum class InstallForm {
  archive,  // unpacked into a directory of the user's, replaced in place
  deb,      // installed by the system's package manager, which alone may replace it
};

// The manifest's name of a form ("archive", "deb").
std::string_view form_name(InstallForm form);

struct ReleasePackage {
  std::string url;
  std::string signature;  // the text of the .minisig file, decoded from base64
};

struct ReleaseManifest {
  std::string version;
  std::string date;
  std::string notes;
  ReleasePackage archive;
  std::optional<ReleasePackage> deb;

  // The package that updates an installation of this form; null when the release has none.
  const ReleasePackage* package_for(InstallForm form) const;
};

std::expected<ReleaseManifest, std::string> parse_release_manifest(std::string_view json_text);

// The version that a package's trusted comment names, as scripts/package writes it:
// "ombry VERSION DATE". Any other comment names no version and is an error.
std::expected<std::string, std::string> version_in_trusted_comment(std::string_view comment);

// Orders "MAJOR.MINOR.PATCH[-PRE]" texts (any number of numeric parts); a pre-release sorts before
// its release. An unreadable version is an error.
std::expected<std::strong_ordering, std::string> compare_versions(std::string_view a, std::string_view b);

}  // namespace ombry::shell::updater
