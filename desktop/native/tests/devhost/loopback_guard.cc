// Host and Origin checks of the devhost. Any thread.
#include "loopback_guard.h"

#include <string>

namespace ombry::devhost {

bool is_loopback_host(std::string_view host_header, std::uint16_t port) {
  const std::string suffix = ":" + std::to_string(port);
  return host_header == "127.0.0.1" + suffix || host_header == "localhost" + suffix;
}

bool is_own_origin(std::optional<std::string_view> origin_header, std::uint16_t port) {
  if (!origin_header) return true;
  constexpr std::string_view kScheme = "http://";
  if (!origin_header->starts_with(kScheme)) return false;
  return is_loopback_host(origin_header->substr(kScheme.size()), port);
}

}  // namespace ombry::devhost
