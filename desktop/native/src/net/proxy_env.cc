// Proxy settings from environment variables. Pure.
#include "net/proxy_env.h"

#include <string_view>

namespace ombry::net {
namespace {

// Turns environment variables into one proxy URI per scheme and a list of hosts to bypass. Names
// are tried in order, an empty value counting as unset; all_proxy then fills a scheme still empty,
// and nullopt stands for no proxy at all. Variables are read only through the lookup passed in.
std::string first_set(const EnvLookup& lookup, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = lookup(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// "host:3128" means an HTTP proxy, as it does for the command-line tools.
std::string with_scheme(std::string proxy) {
  if (!proxy.empty() && proxy.find("://") == std::string::npos) proxy.insert(0, "http://");
  return proxy;
}

// Entries are separated by commas or white space.
std::vector<std::string> split_list(std::string_view list) {
  std::vector<std::string> entries;
  constexpr std::string_view separators = ", \t\r\n";
  while (!list.empty()) {
    const auto start = list.find_first_not_of(separators);
    if (start == std::string_view::npos) break;
    list.remove_prefix(start);
    // For "a, b" the first pass yields "a"; in the second no separator follows, so end is npos and
    // substr takes the rest, "b".
    const auto end = list.find_first_of(separators);
    entries.emplace_back(list.substr(0, end));
    list.remove_prefix(end == std::string_view::npos ? list.size() : end);
  }
  return entries;
}

}  // namespace

std::optional<ProxySettings> proxy_settings_from(const EnvLookup& lookup) {
  const std::string all = first_set(lookup, {"all_proxy", "ALL_PROXY"});
  ProxySettings settings{
      .http = with_scheme(first_set(lookup, {"http_proxy"})),
      .https = with_scheme(first_set(lookup, {"https_proxy", "HTTPS_PROXY"})),
      .ignore_hosts = split_list(first_set(lookup, {"no_proxy", "NO_PROXY"})),
  };
  if (settings.http.empty()) settings.http = with_scheme(all);
  if (settings.https.empty()) settings.https = with_scheme(all);
  if (settings.http.empty() && settings.https.empty()) return std::nullopt;
  for (const auto& entry : settings.ignore_hosts) {
    // Matches a whole entry anywhere in the list; a "*" within a longer entry does not count.
    if (entry == "*") return std::nullopt;
  }
  return settings;
}

}  // namespace ombry::net
