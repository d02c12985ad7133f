// ombry-desktop-test: the program with the switches that the window suites and benchmarks drive it
// by (test_switches.h). Built only with the tests. Main thread.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>

#include "app/run.h"
#include "test_build/test_harness.h"
#include "test_build/test_switches.h"

// Starts the program with a harness and an optional engine target built from the command line. Bad
// switches end it with 2, an unreadable page script with EXIT_FAILURE, both before run is called.
int main(int argc, char** argv) {
  using namespace ombry;
  const auto switches = test_build::parse_test_switches(std::span<const char* const>(argv + 1, argc - 1));
  if (!switches) {
    std::fprintf(stderr, "ombry-desktop-test: %s\n", switches.error().c_str());
    return 2;
  }
  std::string script;
  if (!switches->page_script_path.empty()) {
    std::ifstream file(switches->page_script_path, std::ios::binary);
    script.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Reading through the buffer iterators does not set the stream's end or fail bits, so an empty
    // script passes while a file that did not open is caught.
    if (!file) {
      std::fprintf(stderr, "cannot read the page script %s\n", switches->page_script_path.c_str());
      return EXIT_FAILURE;
    }
  }
  RunOptions options{.harness = test_build::make_test_harness(*switches, std::move(script)), .engine = {}};
  // Either switch is enough: a pause alone keeps OMBRY_API_URL, a URL alone gets a pause of 0 ms.
  if (switches->sync_api_url || switches->sync_pause) {
    options.engine = EngineTarget{.base_url = switches->sync_api_url.value_or(OMBRY_API_URL),
                                  .pause = switches->sync_pause.value_or(std::chrono::milliseconds(0))};
  }
  return run(argc, argv, std::move(options));
}
