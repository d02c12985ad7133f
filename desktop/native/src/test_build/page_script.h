// Runs a script in the page each time a load of the window has finished and prints
// what it settles to, for the window benchmarks. Main thread only.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace ombry::test_build {

// `body` is the body of an async function run in the page's world; its result is written to
// stderr as "page script result: <JSON>" (or "page script failed: <message>").
void run_page_script_after_load(WebKitWebView* view, std::string body);

}  // namespace ombry::test_build
