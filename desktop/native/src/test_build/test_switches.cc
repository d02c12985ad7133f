// Command-line switches of the test build. Any thread.
#include "test_build/test_switches.h"

#include <charconv>
#include <string_view>

namespace ombry::test_build {

// Walks the arguments once, left to right, over default settings: a flag uses one argument, a
// value switch two. The first problem ends the walk, so no partly filled result is returned. A
// repeated value switch keeps its last value.
std::expected<TestSwitches, std::string> parse_test_switches(std::span<const char* const> arguments) {
  TestSwitches switches;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view name = arguments[i];
    if (name == "--automation") {
      switches.automation = true;
      continue;
    }
    if (name == "--report-answers") {
      switches.report_answers = true;
      continue;
    }
    const bool takes_value =
        name == "--page-script" || name == "--sync-api-url" || name == "--sync-pause-ms" || name == "--web-proxy";
    if (!takes_value) return std::unexpected("unknown option " + std::string(name));
    if (i + 1 == arguments.size()) return std::unexpected(std::string(name) + " needs a value");
    // The next argument is taken whatever it looks like: "--page-script --automation" sets the
    // path to "--automation" and leaves automation off.
    const std::string_view value = arguments[++i];
    if (name == "--page-script") {
      switches.page_script_path = value;
    } else if (name == "--sync-api-url") {
      switches.sync_api_url = std::string(value);
    } else if (name == "--web-proxy") {
      switches.web_proxy = std::string(value);
    } else {
      long long ms = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
      // The whole text must be consumed: "250ms" stops at the "m" and fails, while "0" parses but
      // is not positive.
      if (error != std::errc() || end != value.data() + value.size() || ms <= 0) {
        return std::unexpected("--sync-pause-ms needs a positive number of milliseconds, not " + std::string(value));
      }
      switches.sync_pause = std::chrono::milliseconds(ms);
    }
  }
  return switches;
}

}  // namespace ombry::test_build
