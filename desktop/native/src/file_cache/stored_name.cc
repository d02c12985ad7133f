// The stored-name rule. Any thread.
#include "file_cache/stored_name.h"

#include "file_cache/unicode_lower.h"

namespace ombry::file_cache {
namespace {

// Separators, drive or stream markers, and the byte no file name can hold.
bool leaves_directory(std::string_view part) {
  return part.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos;
}

}  // namespace

std::string stored_extension(std::string_view filename) {
  const auto dot = filename.rfind('.');
  if (dot == std::string_view::npos) return "bin";
  return to_lower_unicode(filename.substr(dot + 1));
}

std::expected<std::string, std::string> stored_name(std::string_view id, std::string_view filename) {
  if (id == "." || id == ".." || leaves_directory(id)) {
    return std::unexpected("invalid file id: " + std::string(id));
  }
  std::string extension = stored_extension(filename);
  if (leaves_directory(extension)) return std::unexpected("invalid file extension: " + extension);
  std::string name(id);
  name += '.';
  name += extension;
  // An empty id with an empty extension would name the cache directory itself.
  if (name == ".") return std::unexpected("invalid file id: " + std::string(id));
  return name;
}

}  // namespace ombry::file_cache
