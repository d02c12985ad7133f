// The switches of the program's test build (ombry-desktop-test), read from its command line. The
// program a user runs takes none of them. Any thread.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace ombry::test_build {

struct TestSwitches {
  bool automation = false;                  // --automation: WebKitWebDriver may drive the window
  bool report_answers = false;              // --report-answers: "answered NAME at US" on stderr, echo handler
  std::string page_script_path;             // --page-script FILE: run in the page after the first load
  std::optional<std::string> sync_api_url;  // --sync-api-url URL
  std::optional<std::chrono::milliseconds> sync_pause;  // --sync-pause-ms N (N > 0)
  // --web-proxy URL: the page's requests that leave the program (the service, the collaboration
  // socket) go through this proxy, so a benchmark never reaches what answers on the built address.
  std::optional<std::string> web_proxy;
};

// `arguments` without the program name. An unknown switch, a missing value or a pause that is not
// a positive whole number fails with a message naming it.
std::expected<TestSwitches, std::string> parse_test_switches(std::span<const char* const> arguments);

}  // namespace ombry::test_build
