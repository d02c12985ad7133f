// Which requests the devhost answers: only those addressed to its own loopback origin, so that a
// page of another site (or a rebound DNS name) cannot drive the commands. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ombry::devhost {

// True when the Host header names 127.0.0.1 or localhost on `port`.
bool is_loopback_host(std::string_view host_header, std::uint16_t port);

// True when an Origin header is absent or is http://127.0.0.1:<port> / http://localhost:<port>.
bool is_own_origin(std::optional<std::string_view> origin_header, std::uint16_t port);

}  // namespace ombry::devhost
