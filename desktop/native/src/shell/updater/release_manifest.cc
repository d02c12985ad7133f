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

struct Version {
  std::vector<std::uint64_t> numbers;
  std::string pre_release;  // empty for a release
};

std::expected<Version, std::string> parse_version(std::string_view text) {
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  Version version;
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
    if (part.empty() || error != std::errc() || end != part.data() + part.size()) {
      return std::unexpected("invalid version: " + std::string(text));
    }
    version.numbers.push_back(number);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return version;
}

std::expected<std::string, std::string> text_member(const nlohmann::json& object, const char* key, bool required) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) return std::unexpected(std::string("release manifest has no \"") + key + "\"");
    return std::string();
  }
  if (!it->is_string()) return std::unexpected(std::string("release manifest's \"") + key + "\" is not a string");
  return it->get<std::string>();
}

}  // namespace

std::expected<std::strong_ordering, std::string> compare_versions(std::string_view a, std::string_view b) {
  const auto left = parse_version(a);
  if (!left) return std::unexpected(left.error());
  const auto right = parse_version(b);
  if (!right) return std::unexpected(right.error());
  const std::size_t parts = std::max(left->numbers.size(), right->numbers.size());
  for (std::size_t i = 0; i < parts; ++i) {
    const std::uint64_t x = i < left->numbers.size() ? left->numbers[i] : 0;
    const std::uint64_t y = i < right->numbers.size() ? right->numbers[i] : 0;
    if (x != y) return x <=> y;
  }
  if (left->pre_release.empty() != right->pre_release.empty()) {
    return left->pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const int order = left->pre_release.compare(right->pre_release);
  return order <=> 0;
}

std::expected<std::string, std::string> version_in_trusted_comment(std::string_view comment) {
  constexpr std::string_view kProduct = "ombry ";
  const auto refuse = [whole = std::string(comment)] {
    return std::unexpected("update signature's trusted comment names no version: " + whole);
  };
  if (!comment.starts_with(kProduct)) return refuse();
  comment.remove_prefix(kProduct.size());
  const std::string_view version = comment.substr(0, comment.find(' '));
  if (!parse_version(version)) return refuse();
  return std::string(version);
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
  for (const auto& [key, target, required] :
       {std::tuple{"version", &manifest.version, true}, std::tuple{"date", &manifest.date, false},
        std::tuple{"notes", &manifest.notes, false}, std::tuple{"url", &manifest.url, true},
        std::tuple{"signature", &manifest.signature, true}}) {
    auto value = text_member(document, key, required);
    if (!value) return std::unexpected(value.error());
    *target = std::move(*value);
  }
  if (!parse_version(manifest.version))
    return std::unexpected("release manifest has an invalid version: " + manifest.version);
  if (!manifest.url.starts_with("https://") && !manifest.url.starts_with("http://")) {
    return std::unexpected("release manifest's package URL is not http(s): " + manifest.url);
  }
  auto signature = decode_base64(manifest.signature);
  if (!signature) return std::unexpected(std::string("release manifest's signature is not base64"));
  manifest.signature = std::move(*signature);
  return manifest;
}

}  // namespace ombry::shell::updater
