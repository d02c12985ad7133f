// Start-up: assembles the application (plugins, the ombry-local scheme, the setup hook, the
// command table, the embedded configuration and assets) and runs the event loop. Main thread.
#pragma once

namespace ombry {

// Never returns while the program runs; the exit status when start-up fails.
int run(int argc, char** argv);

}  // namespace ombry
