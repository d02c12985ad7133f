// The web application's files as embedded in the program: one blob of brotli-compressed files and
// an index, written at build time by tools/pack_assets. Read-only after construction: any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ombry::shell::webkit {

// Blob layout (little endian): "OMBA", u32 count, then per file u32 path length, path (no leading
// slash), u64 offset, u64 compressed size, u64 original size; then the compressed bytes. Offsets
// count from the end of the index.
inline constexpr std::string_view kAssetBlobMagic = "OMBA";

struct Asset {
  std::string path;  // the stored path that answered, e.g. "index.html"
  std::string content_type;
  std::string body;  // decompressed
};

class EmbeddedAssets {
 public:
  static std::expected<EmbeddedAssets, std::string> parse(std::span<const std::uint8_t> blob);

  bool contains(std::string_view path) const { return index_.contains(std::string(path)); }
  std::size_t size() const { return index_.size(); }

  // The file for a request path (already percent-decoded, with or without the leading slash),
  // by the fallback rules of the web application shell: the path itself, else <path>/index.html,
  // else <path>.html, else index.html. Precompressed copies (.br, .gz) answer only their own path.
  std::optional<std::string> resolve(std::string_view request_path) const;

  // The decompressed file at a stored path.
  std::expected<Asset, std::string> load(const std::string& path) const;

 private:
  struct Entry {
    std::uint64_t offset;
    std::uint64_t compressed_size;
    std::uint64_t size;
  };
  std::span<const std::uint8_t> data_;
  std::unordered_map<std::string, Entry> index_;
};

// The MIME type by file extension (case-insensitive); application/octet-stream when unknown.
std::string content_type_for(std::string_view path);

}  // namespace ombry::shell::webkit
