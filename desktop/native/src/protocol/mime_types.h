// Content types of files served by the ombry-local scheme, by file-name extension. Any thread.
#pragma once

#include <string_view>

namespace ombry::protocol {

// By the extension after the last '.' of `file_name`, lower-cased; application/octet-stream for
// any other extension or none.
std::string_view mime_type_for_extension(std::string_view file_name);

}  // namespace ombry::protocol
