// The proxies that the usual environment variables ask for (http_proxy, https_proxy, all_proxy,
// no_proxy), read the way the command-line HTTP tools read them. Pure; any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ombry::net {

struct ProxySettings {
  std::string http;                       // proxy URI for http URLs; empty: direct
  std::string https;                      // proxy URI for https URLs; empty: direct
  std::vector<std::string> ignore_hosts;  // hosts, domains and address ranges reached directly
};

// A lookup of one environment variable: its value, or nullptr when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

// What the environment asks for; nullopt when every request goes direct (nothing set, or
// no_proxy "*"). Only the lower-case http_proxy counts, as a CGI-style HTTP_PROXY can be set by
// whoever sends a request header; the other names are read in either case.
std::optional<ProxySettings> proxy_settings_from(const EnvLookup& lookup);

}  // namespace ombry::net
