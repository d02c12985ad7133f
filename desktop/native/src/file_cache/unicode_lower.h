// Lower-casing by the full Unicode rules (multi-character mappings, final sigma), independent of
// the process locale. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace ombry {

// UTF-8 in, UTF-8 out; bytes that are not valid UTF-8 are kept as they are.
std::string to_lower_unicode(std::string_view text);

}  // namespace ombry
