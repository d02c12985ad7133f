// The harness of the test build: WebDriver automation, the page script, answer stamps and the echo
// handler that the window benchmarks set a command's round trip against. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "shell/webkit/harness.h"
#include "test_build/test_switches.h"

namespace ombry::test_build {

// `page_script` is the text of the --page-script file (empty for none).
std::shared_ptr<shell::webkit::Harness> make_test_harness(const TestSwitches& switches, std::string page_script);

}  // namespace ombry::test_build
