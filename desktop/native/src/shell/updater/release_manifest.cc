// Release manifest reading and version ordering. Any thread.
#include "shell/updater/release_manifest.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/updater/minisign.h"

namespace ombry::shell::updater {
namespace {

// Turns manifest JSON and version texts into checked values, handing back every refusal as an
// error text. parse_release_manifest reads the top-level texts first, then the archive's package
// and, when present, the one for deb, both through read_package. parse_version backs the manifest
// check, the ordering and the reading of a signature's trusted comment, so all three accept the
// same version syntax. No state is kept between calls.
struct Version {
  std::vector<std::uint64_t> numbers;
  std::string pre_release;  // empty for a release
};

// Accepts an optional leading v, dot-separated decimal numbers, an optional pre-release after the
// first dash, and build data after a plus sign, which is dropped. "v1.2.0-rc1+7" gives the numbers
// 1, 2, 0 and the pre-release "rc1".
std::expected<Version, std::string> parse_version(std::string_view text) {
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  Version version;
  // Build data goes first because it may hold a dash itself: in "1.2.0+a-b" the dash must not
  // start a pre-release.
  if (const auto build = text.find('+'); build != std::string_view::npos) text = text.substr(0, build);
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (version.pre_release.empty()) return std::unexpected("invalid version: " + std::string(text));
    text = text.substr(0, dash);
  }
  while (true) {
    const auto dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
    // Each part must be digits to its end: "1..2" and "1.2." have an empty part, "1.2x" stops
    // early, and a number beyond 64 bits sets the error.
    if (part.empty() || error != std::errc() || end != part.data() + part.size()) {
      return std::unexpected("invalid version: " + std::string(text));
    }
    version.numbers.push_back(number);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return version;
}

// Absent and null count as the same: an error for a required member, an empty text for an optional
// one. A value of another type is an error either way.
std::expected<std::string, std::string> text_member(const nlohmann::json& object, const char* key, bool required) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) return std::unexpected(std::string("release manifest has no \"") + key + "\"");
    return std::string();
  }
  if (!it->is_string()) return std::unexpected(std::string("release manifest's \"") + key + "\" is not a string");
  return it->get<std::string>();
}

// A package's address and signature; `which` names it in messages ("" for the archive's, "deb ").
std::expected<ReleasePackage, std::string> read_package(const nlohmann::json& object, const std::string& which) {
  ReleasePackage package;
  auto url = text_member(object, "url", true);
  if (!url) return std::unexpected(which.empty() ? url.error() : "release manifest's " + which + "package has no url");
  if (!url->starts_with("https://") && !url->starts_with("http://")) {
    return std::unexpected("release manifest's " + which + "package URL is not http(s): " + *url);
  }
  auto encoded = text_member(object, "signature", true);
  if (!encoded) {
    return std::unexpected(which.empty() ? encoded.error()
                                         : "release manifest's " + which + "package has no signature");
  }
  // The manifest carries the whole signature file as base64; it is kept decoded, and nothing here
  // checks the signature itself.
  auto signature = decode_base64(*encoded);
  if (!signature) return std::unexpected("release manifest's " + which + "signature is not base64");
  package.url = std::move(*url);
  package.signature = std::move(*signature);
  return package;
}

}  // namespace

// Compares number by number from the left, and looks at the pre-release only when all numbers are
// equal. Either text being unreadable is an error, never an order.
std::expected<std::strong_ordering, std::string> compare_versions(std::string_view a, std::string_view b) {
  const auto left = parse_version(a);
  if (!left) return std::unexpected(left.error());
  const auto right = parse_version(b);
  if (!right) return std::unexpected(right.error());
  const std::size_t parts = std::max(left->numbers.size(), right->numbers.size());
  for (std::size_t i = 0; i < parts; ++i) {
    // A missing part counts as 0, so "1.2" and "1.2.0" are equal and "1.2.1" is greater than
    // "1.2".
    const std::uint64_t x = i < left->numbers.size() ? left->numbers[i] : 0;
    const std::uint64_t y = i < right->numbers.size() ? right->numbers[i] : 0;
    if (x != y) return x <=> y;
  }
  // Exactly one side is a pre-release here: "1.2.0" is greater than "1.2.0-rc1".
  if (left->pre_release.empty() != right->pre_release.empty()) {
    return left->pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const int order = left->pre_release.compare(right->pre_release);
  return order <=> 0;
}

std::expected<std::string, std::string> version_in_trusted_comment(std::string_view comment) {
  constexpr std::string_view kProduct = "ombry ";
  // Copies the comment before the prefix is cut off below, so the message shows it whole.
  const auto refuse = [whole = std::string(comment)] {
    return std::unexpected("update signature's trusted comment names no version: " + whole);
  };
  if (!comment.starts_with(kProduct)) return refuse();
  comment.remove_prefix(kProduct.size());
  // Without a second space find gives npos and substr takes the rest, so a comment that ends after
  // the version is accepted too.
  const std::string_view version = comment.substr(0, comment.find(' '));
  // Parsed only to test it. The text is returned as written, since the updater compares it with
  // the manifest's version character by character.
  if (!parse_version(version)) return refuse();
  return std::string(version);
}

std::string_view form_name(InstallForm form) {
  switch (form) {
    case InstallForm::archive:
      return "archive";
    case InstallForm::deb:
      return "deb";
  }
  return "archive";
}

// The pointer leads into this manifest, so it must not outlive the manifest or a change to it.
const ReleasePackage* ReleaseManifest::package_for(InstallForm form) const {
  switch (form) {
    case InstallForm::archive:
      return &archive;
    case InstallForm::deb:
      return deb ? &*deb : nullptr;
  }
  return nullptr;
}

std::expected<ReleaseManifest, std::string> parse_release_manifest(std::string_view json_text) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(json_text);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string("release manifest is not JSON: ") + error.what());
  }
  if (!document.is_object()) return std::unexpected(std::string("release manifest is not a JSON object"));
  ReleaseManifest manifest;
  // Each row gives a key, the member it fills and whether it must be present; only the version
  // must, and the date is stored without a check of its format.
  for (const auto& [key, target, required] :
       {std::tuple{"version", &manifest.version, true}, std::tuple{"date", &manifest.date, false},
        std::tuple{"notes", &manifest.notes, false}}) {
    auto value = text_member(document, key, required);
    if (!value) return std::unexpected(value.error());
    *target = std::move(*value);
  }
  // Checked here so that a later compare_versions can fail only on the other version it is given.
  if (!parse_version(manifest.version))
    return std::unexpected("release manifest has an invalid version: " + manifest.version);

  // The archive's package stands at the top level, where copies installed before the other forms
  // existed look for it; the other forms are read from "packages", and forms this copy does not
  // know are left alone.
  auto archive = read_package(document, "");
  // The archive's package is required even when this copy is a deb installation: a manifest
  // without it is refused as a whole.
  if (!archive) return std::unexpected(archive.error());
  manifest.archive = std::move(*archive);
  // A missing or null "packages" leaves deb empty, which package_for reports as null; a member of
  // the wrong type is an error.
  if (const auto packages = document.find("packages"); packages != document.end() && !packages->is_null()) {
    if (!packages->is_object()) return std::unexpected(std::string("release manifest's \"packages\" is not an object"));
    if (const auto deb = packages->find(std::string(form_name(InstallForm::deb))); deb != packages->end()) {
      if (!deb->is_object()) return std::unexpected(std::string("release manifest's deb package is not an object"));
      auto package = read_package(*deb, "deb ");
      if (!package) return std::unexpected(package.error());
      manifest.deb = std::move(*package);
    }
  }
  return manifest;
}

}  // namespace ombry::shell::updater
