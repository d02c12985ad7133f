// Readers and headers of ombry-local files. Any thread.
#include "protocol/file_response_policy.h"

#include <algorithm>
#include <string>

namespace ombry::protocol {
namespace {

// Tells whether a request counts as the app's own and picks the headers that limit what a browser
// does with a file. The content type is cut to its bare lower-case media type, and one outside the
// inert set adds a sandbox policy. Case folding covers ASCII only, so the locale has no effect.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// "Image/PNG; charset=x" -> "image/png".
std::string media_type(std::string_view content_type) {
  content_type = content_type.substr(0, content_type.find(';'));
  const auto first = content_type.find_first_not_of(" \t");
  const auto last = content_type.find_last_not_of(" \t");
  std::string type(first == std::string_view::npos ? std::string_view() : content_type.substr(first, last - first + 1));
  std::ranges::transform(type, type.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return type;
}

}  // namespace

bool is_app_request(const shell::Headers& request_headers) {
  for (const auto& [name, value] : request_headers) {
    // The first Origin header decides, and its value must match exactly, case included.
    if (equals_ignoring_case(name, "Origin")) return value == kAppOrigin;
  }
  return true;
}

bool is_inert_content_type(std::string_view content_type) {
  const std::string type = media_type(content_type);
  // Has to come before the image/ prefix test, which SVG would pass although it can carry scripts.
  if (type == "image/svg+xml") return false;
  return type.starts_with("image/") || type.starts_with("audio/") || type.starts_with("video/") ||
         type == "text/plain" || type == "application/pdf";
}

shell::Headers file_headers(std::string content_type) {
  // Worked out before content_type is moved into the list, after which its value is unspecified.
  const bool inert = is_inert_content_type(content_type);
  shell::Headers headers = {{"Content-Type", std::move(content_type)},
                            {"Access-Control-Allow-Origin", std::string(kAppOrigin)},
                            {"X-Content-Type-Options", "nosniff"}};
  if (!inert) headers.emplace_back("Content-Security-Policy", "sandbox");
  return headers;
}

}  // namespace ombry::protocol
