// RFC 3339 UTC timestamps. Any thread.
#include "local_store/clock.h"

#include <cstdio>
#include <ctime>

namespace ombry::local_store {

std::string format_rfc3339(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Rounding down, not towards zero, keeps nanos within 0 to 999,999,999 even before 1970: -0.25 s
  // becomes second -1 plus 750,000,000 ns, printed as 23:59:59.750.
  const auto seconds = floor<std::chrono::seconds>(time);
  const auto nanos = duration_cast<nanoseconds>(time - seconds).count();
  const std::time_t t = system_clock::to_time_t(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buffer[64];
  std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
  // The coarsest exact unit is tried first: 120,000,000 ns gives ".120", while 120,500,000 fails
  // here and gives ".120500" below. Zero divides evenly too, hence the separate test.
  if (nanos % 1'000'000 == 0 && nanos != 0) {
    n += std::snprintf(buffer + n, sizeof buffer - n, ".%03lld", static_cast<long long>(nanos / 1'000'000));
  } else if (nanos % 1'000 == 0 && nanos != 0) {
    n += std::snprintf(buffer + n, sizeof buffer - n, ".%06lld", static_cast<long long>(nanos / 1'000));
  } else if (nanos != 0) {
    n += std::snprintf(buffer + n, sizeof buffer - n, ".%09lld", static_cast<long long>(nanos));
  }
  return std::string(buffer, n) + "+00:00";
}

std::string now_rfc3339() { return format_rfc3339(std::chrono::system_clock::now()); }

}  // namespace ombry::local_store
