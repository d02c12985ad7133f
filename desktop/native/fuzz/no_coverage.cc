// The hooks of a coverage build that nothing else defines: the edge hook for programs that are
// not fuzz targets (the tests, the test hosts; the fuzz targets link coverage_counters.cc), and
// GCC's floating-point comparison hooks, which libFuzzer does not read.
extern "C" {
__attribute__((weak, no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {}
__attribute__((weak, no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float, float) {}
__attribute__((weak, no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double, double) {}
}
