// Build-time tool: packs a directory into the embedded-assets blob (see
// src/shell/webkit/embedded_assets.h), brotli-compressing every file. Usage: pack_assets DIR OUT
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <brotli/encode.h>

namespace {

// Turns a directory tree into one blob: the bytes OMBA, a 32-bit file count, one index record per
// file, then the compressed contents back to back. The sorted files are taken one by one, and the
// index and data strings grow in step, so a record can hold the offset where its file's bytes
// begin. Integers are written least significant byte first whatever the host's order: a 32-bit 258
// becomes 02 01 00 00.
template <typename T>
void put(std::string& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pack_assets DIR OUT\n";
    return 2;
  }
  const std::filesystem::path root = argv[1];
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // Directory iteration has no fixed order; sorting keeps the index order the same from run to
  // run.
  std::ranges::sort(files);

  std::string index = "OMBA";
  put(index, static_cast<std::uint32_t>(files.size()));
  std::string data;
  for (const auto& file : files) {
    const std::string raw = read_file(file);
    std::string compressed(BrotliEncoderMaxCompressedSize(raw.size()) + 64, '\0');
    // Holds the buffer's capacity going in and the number of bytes brotli wrote coming out; only
    // that many are recorded and appended.
    std::size_t compressed_size = compressed.size();
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                               reinterpret_cast<const std::uint8_t*>(raw.data()), &compressed_size,
                               reinterpret_cast<std::uint8_t*>(compressed.data()))) {
      std::cerr << "pack_assets: cannot compress " << file << '\n';
      return 1;
    }
    const std::string path = std::filesystem::relative(file, root).generic_string();
    put(index, static_cast<std::uint32_t>(path.size()));
    index += path;
    // Offsets count from the start of the data section, not of the blob: after a first file of 10
    // compressed bytes, the second record holds 10.
    put(index, static_cast<std::uint64_t>(data.size()));
    put(index, static_cast<std::uint64_t>(compressed_size));
    put(index, static_cast<std::uint64_t>(raw.size()));
    data.append(compressed.data(), compressed_size);
  }
  const std::filesystem::path out_path = argv[2];
  // Written beside the target and renamed over it, so a run that stops before the rename leaves
  // the old blob in place.
  const std::filesystem::path temp = out_path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << index << data;
    if (!out) {
      std::cerr << "pack_assets: cannot write " << temp << '\n';
      return 1;
    }
  }
  std::filesystem::rename(temp, out_path);
  std::cout << "pack_assets: " << files.size() << " files, " << data.size() << " bytes compressed\n";
  return 0;
}
