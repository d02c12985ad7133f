// GCC's -fsanitize-coverage=trace-pc calls this hook at each edge; libFuzzer reads inline 8-bit
// counters. Each call's return address is hashed into a counter table registered with libFuzzer,
// which makes GCC-built code coverage-guided (clang 14 cannot compile our C++23 library headers).
// The hook calls nothing: this file is built with the hooks too, and a call would recurse.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* begin, std::uint8_t* end);
extern "C" void __sanitizer_cov_pcs_init(const std::uintptr_t* begin, const std::uintptr_t* end);

namespace {

constexpr std::size_t kCounters = 1 << 18;
alignas(64) std::uint8_t counters[kCounters];
// libFuzzer wants one (pc, flags) pair per counter; the slot number stands for the pc.
std::uintptr_t pc_table[2 * kCounters];

__attribute__((no_sanitize_coverage)) int register_counters() {
  for (std::size_t i = 0; i < kCounters; ++i) pc_table[2 * i] = i + 1;
  __sanitizer_cov_8bit_counters_init(counters, counters + kCounters);
  __sanitizer_cov_pcs_init(pc_table, pc_table + 2 * kCounters);
  return 0;
}
[[maybe_unused]] const int registered = register_counters();

}  // namespace

extern "C" __attribute__((no_sanitize_coverage, no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc() {
  auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  pc = (pc ^ (pc >> 17)) * 0x9E3779B97F4A7C15ULL;
  counters[(pc >> 40) % kCounters]++;
}
