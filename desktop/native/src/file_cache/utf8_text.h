// UTF-8 cleaning of file names read from disk, which may hold any bytes. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace ombry::file_cache {

// `bytes` with every ill-formed UTF-8 sequence replaced by U+FFFD (one per maximal ill-formed
// subpart, as the Unicode standard recommends).
std::string to_valid_utf8(std::string_view bytes);

}  // namespace ombry::file_cache
