// Index parsing, the fallback rules and decompression of the embedded web application. Any thread.
#include "shell/webkit/embedded_assets.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include <brotli/decode.h>

namespace ombry::shell::webkit {
namespace {

// Cursor over the index bytes. A read checks what remains before it touches anything, so a failed
// one leaves both the position and `out` as they were; pos_ never passes the end, and the
// subtraction in the checks cannot wrap.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  template <typename T>
  bool read(T& out) {
    if (bytes_.size() - pos_ < sizeof(T)) return false;
    T value = 0;
    // Assembled byte by byte, so neither the host's byte order nor alignment matters: 02 01 00 00
    // gives 2 | 1 << 8 = 258.
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(bytes_[pos_ + i]) << (8 * i);
    pos_ += sizeof(T);
    out = value;
    return true;
  }
  bool read_text(std::size_t length, std::string& out) {
    if (bytes_.size() - pos_ < length) return false;
    out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length;
    return true;
  }
  std::size_t position() const { return pos_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

std::string lower(std::string_view text) {
  std::string out(text);
  // Takes unsigned char because std::tolower is undefined for negative values other than EOF,
  // which a plain char above 127 can become.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

// The result keeps a view into `blob`, not a copy, so the blob's memory must outlive it.
std::expected<EmbeddedAssets, std::string> EmbeddedAssets::parse(std::span<const std::uint8_t> blob) {
  Reader reader(blob);
  std::string magic;
  std::uint32_t count = 0;
  if (!reader.read_text(kAssetBlobMagic.size(), magic) || magic != kAssetBlobMagic || !reader.read(count)) {
    return std::unexpected(std::string("embedded assets: bad header"));
  }
  EmbeddedAssets assets;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    std::string path;
    Entry entry{};
    if (!reader.read(length) || !reader.read_text(length, path) || !reader.read(entry.offset) ||
        !reader.read(entry.compressed_size) || !reader.read(entry.size)) {
      return std::unexpected(std::string("embedded assets: truncated index"));
    }
    // When a path occurs twice, emplace keeps the first entry.
    assets.index_.emplace(std::move(path), entry);
  }
  assets.data_ = blob.subspan(reader.position());
  for (const auto& [path, entry] : assets.index_) {
    // Testing the offset first keeps the subtraction from wrapping, where adding the two fields
    // could overflow. With 100 data bytes, offset 90 and size 20 is refused because 20 > 10; size
    // 10 just fits.
    if (entry.offset > assets.data_.size() || entry.compressed_size > assets.data_.size() - entry.offset) {
      return std::unexpected("embedded assets: " + path + " lies outside the blob");
    }
  }
  return assets;
}

// "/docs/" is tried as "docs/", "docs/index.html" and "docs.html", then falls back to
// "index.html". "/" is stripped to nothing and goes straight to the fallback, so nullopt means
// that the blob has no index.html.
std::optional<std::string> EmbeddedAssets::resolve(std::string_view request_path) const {
  while (request_path.starts_with('/')) request_path.remove_prefix(1);
  std::string path(request_path);
  if (!path.empty() && contains(path)) return path;
  while (path.ends_with('/')) path.pop_back();
  if (!path.empty()) {
    for (const std::string& candidate : {path + "/index.html", path + ".html"}) {
      if (contains(candidate)) return candidate;
    }
  }
  if (contains("index.html")) return std::string("index.html");
  return std::nullopt;
}

std::expected<Asset, std::string> EmbeddedAssets::load(const std::string& path) const {
  const auto it = index_.find(path);
  if (it == index_.end()) return std::unexpected("embedded assets: no file " + path);
  const Entry& entry = it->second;
  Asset asset{path, content_type_for(path), std::string(entry.size, '\0')};
  std::size_t decoded_size = asset.body.size();
  // decoded_size goes in as the buffer's capacity and comes out as the bytes written. A stream
  // longer than entry.size fails in the decoder; a shorter one succeeds, and only the size
  // comparison catches it, or the body would end in NUL padding.
  const auto status = BrotliDecoderDecompress(entry.compressed_size, data_.data() + entry.offset, &decoded_size,
                                              reinterpret_cast<std::uint8_t*>(asset.body.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry.size) {
    return std::unexpected("embedded assets: " + path + " does not decompress");
  }
  return asset;
}

std::string content_type_for(std::string_view path) {
  // The order of rows does not matter: each extension starts with its only dot, so at most one can
  // end a name. "app.js.map" matches ".map", not ".js".
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain; charset=utf-8"},
      {".xml", "application/xml"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wasm", "application/wasm"},
      {".br", "application/x-brotli"},
      {".gz", "application/gzip"},
  }};
  const std::string name = lower(path);
  for (const auto& [extension, type] : kTypes) {
    if (name.ends_with(extension)) return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace ombry::shell::webkit
