// The program's entry point. Main thread.
#include "lib/run.h"

int main(int argc, char** argv) { return ombry::run(argc, argv); }
