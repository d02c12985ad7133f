// The program's entry point. It takes no options: the test switches exist only in the test build
// (ombry-desktop-test). Main thread.
#include <cstdio>

#include "app/run.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "ombry-desktop: unknown option %s (the program takes no options)\n", argv[1]);
    return 2;
  }
  return ombry::run(argc, argv);
}
