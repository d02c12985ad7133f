// Names of files in the cache: the stored-name rule and the refusal of names that would leave
// their directory. Pure functions; any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace ombry::file_cache {

inline constexpr std::string_view kPendingPrefix = "pending/";

// The text after the last '.' of `filename`, lower-cased; "bin" when there is no '.'.
std::string stored_extension(std::string_view filename);

// `id` + "." + the stored extension. Refused when the id or the extension holds '/', '\\', ':'
// or a NUL byte, or the id is "." or "..".
std::expected<std::string, std::string> stored_name(std::string_view id, std::string_view filename);

// A row is a pending upload exactly when its local path begins with "pending/".
inline bool is_pending_path(std::string_view local_path) { return local_path.starts_with(kPendingPrefix); }

}  // namespace ombry::file_cache
