// UTC timestamps in RFC 3339 form for rows written by local edits. Any thread.
#pragma once

#include <chrono>
#include <string>

namespace ombry::local_store {

// YYYY-MM-DDTHH:MM:SS[.fff|.ffffff|.fffffffff]+00:00: the shortest of 3, 6 or 9 fraction digits
// that is exact, none when the sub-second part is zero.
std::string format_rfc3339(std::chrono::system_clock::time_point time);
std::string now_rfc3339();

}  // namespace ombry::local_store
