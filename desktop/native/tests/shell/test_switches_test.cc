// The test build's command line: which switches it takes and what it refuses.
#include "test_build/test_switches.h"

#include <vector>

#include <gtest/gtest.h>

namespace ombry::test_build {
namespace {

// Passes argument lists to parse_test_switches and checks either the filled TestSwitches or the
// exact error text. Taking a vector by value lets each test write its command line as a braced
// list, without a program name in front.
std::expected<TestSwitches, std::string> parse(std::vector<const char*> arguments) {
  return parse_test_switches(arguments);
}

TEST(TestSwitches, ReadsEverySwitch) {
  const auto switches = parse({"--automation", "--sync-api-url", "http://127.0.0.1:9/", "--sync-pause-ms", "200",
                               "--report-answers", "--page-script", "/tmp/p.js", "--web-proxy", "http://127.0.0.1:9"});
  // Fatal on failure, since the lines below dereference the result.
  ASSERT_TRUE(switches) << switches.error();
  EXPECT_TRUE(switches->automation);
  EXPECT_TRUE(switches->report_answers);
  EXPECT_EQ(switches->page_script_path, "/tmp/p.js");
  EXPECT_EQ(switches->sync_api_url, "http://127.0.0.1:9/");
  EXPECT_EQ(switches->sync_pause, std::chrono::milliseconds(200));
  EXPECT_EQ(switches->web_proxy, "http://127.0.0.1:9");

  // An empty command line is valid and leaves the switches checked here off or unset.
  const auto none = parse({});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->automation || none->report_answers || none->sync_api_url || none->sync_pause || none->web_proxy);
}

TEST(TestSwitches, RefusesWhatItDoesNotKnow) {
  struct Case {
    std::vector<const char*> arguments;
    const char* message;
  };
  // One known switch does not excuse an unknown one after it. A switch that takes a value fails
  // when it comes last. The pause must be a whole positive number: 0 and -5 are out of range, and
  // 20x has text after its digits.
  const Case cases[] = {
      {{"--automation", "--verbose"}, "unknown option --verbose"},
      {{"x"}, "unknown option x"},
      {{"--page-script"}, "--page-script needs a value"},
      {{"--sync-api-url"}, "--sync-api-url needs a value"},
      {{"--web-proxy"}, "--web-proxy needs a value"},
      {{"--sync-pause-ms", "0"}, "--sync-pause-ms needs a positive number of milliseconds, not 0"},
      {{"--sync-pause-ms", "20x"}, "--sync-pause-ms needs a positive number of milliseconds, not 20x"},
      {{"--sync-pause-ms", "-5"}, "--sync-pause-ms needs a positive number of milliseconds, not -5"},
  };
  for (const Case& c : cases) {
    const auto switches = parse(c.arguments);
    ASSERT_FALSE(switches) << c.message;
    EXPECT_EQ(switches.error(), c.message);
  }
}

}  // namespace
}  // namespace ombry::test_build
