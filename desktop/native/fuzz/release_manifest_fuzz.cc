// The release manifest reader and the version order: any text is a manifest or a message, and
// the order of two versions read from it is antisymmetric.
#include <compare>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "shell/updater/release_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ombry;
  const auto text = fuzz::as_text(data, size);
  (void)shell::updater::parse_release_manifest(text);

  const auto split = text.find(' ');
  const auto a = text.substr(0, split);
  const auto b = split == std::string_view::npos ? std::string_view{} : text.substr(split + 1);
  const auto ab = shell::updater::compare_versions(a, b);
  const auto ba = shell::updater::compare_versions(b, a);
  if (ab.has_value() != ba.has_value()) fuzz::broken("version readable one way only");
  if (ab && *ab != (0 <=> *ba)) fuzz::broken("version order is not antisymmetric");
  return 0;
}
