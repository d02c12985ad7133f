// The edge hook of a coverage build for programs that are not fuzz targets (the tests, the test
// hosts): it does nothing there. The fuzz targets link coverage_counters.cc instead.
extern "C" __attribute__((weak, no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {}
