// Content types by extension. Any thread.
#include "protocol/mime_types.h"

#include <string>
#include <utility>

#include "file_cache/unicode_lower.h"

namespace ombry::protocol {
namespace {

// Picks a content type from a file name by a linear search of a small table of lower-case
// extensions; the local-file handler uses it for pending files, which it finds by name.
constexpr std::pair<std::string_view, std::string_view> kMimeTypes[] = {
    {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"},   {"png", "image/png"},         {"gif", "image/gif"},
    {"webp", "image/webp"}, {"svg", "image/svg+xml"}, {"pdf", "application/pdf"},   {"mp4", "video/mp4"},
    {"webm", "video/webm"}, {"mp3", "audio/mpeg"},    {"ogg", "audio/ogg"},         {"txt", "text/plain"},
    {"htm", "text/html"},   {"html", "text/html"},    {"json", "application/json"}, {"zip", "application/zip"},
};
constexpr std::string_view kDefaultType = "application/octet-stream";

}  // namespace

std::string_view mime_type_for_extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return kDefaultType;
  // Only the part after the last dot counts: "a.tar.ZIP" is looked up as "zip", and "a." gives an
  // empty extension, which matches no entry and gets the default.
  const std::string extension = to_lower_unicode(file_name.substr(dot + 1));
  for (const auto& [known, type] : kMimeTypes) {
    if (extension == known) return type;
  }
  return kDefaultType;
}

}  // namespace ombry::protocol
