// Package unpacking with zlib and a small ustar reader. Any thread.
#include "shell/updater/package_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>
#include <cstring>
#include <memory>
#include <string_view>

namespace ombry::shell::updater {
namespace {

namespace fs = std::filesystem;

// Unpacks a gzip-compressed tar archive in one forward pass, block by block. Each header is
// checked and its name reduced to a plain relative path before anything is created for it. File
// data is then streamed to disk, with its padding consumed so that the next read starts at a
// header. An error ends the pass and leaves the files already written, so the caller owns the
// cleanup of the target directory.
constexpr std::size_t kBlock = 512;

struct GzCloser {
  void operator()(gzFile file) const { gzclose(file); }
};
using GzHandle = std::unique_ptr<std::remove_pointer_t<gzFile>, GzCloser>;

// Closes the descriptor on every way out of its scope. The -1 of a failed open may be held and is
// not closed.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// gzread may return fewer bytes than asked, hence the loop. Callers ask for at most 64 KiB, which
// fits its unsigned size and int result.
std::expected<void, std::string> read_exact(gzFile in, char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const int got = gzread(in, out + done, static_cast<unsigned>(size - done));
    if (got < 0) {
      int code = 0;
      return std::unexpected(std::string("update package is damaged: ") + gzerror(in, &code));
    }
    // Zero is the end of the data while bytes are still owed, so a truncated package fails instead
    // of giving a short file.
    if (got == 0) return std::unexpected(std::string("update package ends early"));
    done += static_cast<std::size_t>(got);
  }
  return {};
}

// A name that fills its field has no NUL; find then returns npos and substr keeps all of it.
std::string_view field(const char* header, std::size_t offset, std::size_t length) {
  const std::string_view raw(header + offset, length);
  return raw.substr(0, raw.find('\0'));
}

// Leading spaces and NULs are skipped, and the first one after a digit ends the number: "0000644"
// gives 6 * 64 + 4 * 8 + 4 = 420. A field without digits is 0. Twelve digits need 36 bits, so the
// sum cannot overflow.
std::expected<std::uint64_t, std::string> octal(const char* header, std::size_t offset, std::size_t length) {
  std::uint64_t value = 0;
  bool digits = false;
  for (const char c : std::string_view(header + offset, length)) {
    if (c >= '0' && c <= '7') {
      value = value * 8 + static_cast<std::uint64_t>(c - '0');
      digits = true;
    } else if (c == ' ' || c == '\0') {
      if (digits) break;
    } else {
      return std::unexpected(std::string("update package has a malformed header"));
    }
  }
  return value;
}

bool checksum_ok(const char* header) {
  const auto stored = octal(header, 148, 8);
  if (!stored) return false;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    // The checksum field itself counts as eight spaces, as it did when the sum was made. Bytes are
    // added unsigned, or names with bytes above 127 would give another sum.
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
  }
  return sum == *stored;
}

// A relative path of plain components, or an error.
std::expected<fs::path, std::string> safe_relative(std::string_view name) {
  while (name.starts_with("./")) name.remove_prefix(2);
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  // "./" names the archive's root and becomes an empty path, which extract_package accepts for a
  // directory and refuses for a file.
  if (name.empty() || name == ".") return fs::path();
  const fs::path path(name);
  if (path.is_absolute()) return std::unexpected("update package holds an absolute path: " + std::string(name));
  for (const auto& part : path) {
    // Refuses "lib/../../x", so the joined path cannot climb out of the target.
    if (part == ".." || part == "." || part.empty()) {
      return std::unexpected("update package holds an unsafe path: " + std::string(name));
    }
  }
  return path;
}

std::expected<void, std::string> write_file(gzFile in, const fs::path& path, std::uint64_t size, bool executable) {
  // O_EXCL makes a second entry of the same name fail instead of overwriting the first.
  Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, executable ? 0755 : 0644));
  if (out.get() < 0) return std::unexpected("cannot create " + path.string() + ": " + std::strerror(errno));
  std::array<char, 1 << 16> buffer{};
  std::uint64_t left = size;
  while (left > 0) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    if (auto read = read_exact(in, buffer.data(), chunk); !read) return read;
    std::size_t written = 0;
    // write may take only part of the chunk, so the rest is offered again.
    while (written < chunk) {
      const ssize_t n = ::write(out.get(), buffer.data() + written, chunk - written);
      if (n < 0) return std::unexpected("cannot write " + path.string() + ": " + std::strerror(errno));
      written += static_cast<std::size_t>(n);
    }
    left -= chunk;
  }
  // The data must be on disk before install_package swaps the directory in.
  if (::fsync(out.get()) != 0) return std::unexpected("cannot write " + path.string() + ": " + std::strerror(errno));
  // Data is padded to whole blocks: 1000 bytes leave 488 in the last block, so 24 follow. The
  // outer remainder turns 512 into 0 for exact multiples.
  const std::size_t padding = static_cast<std::size_t>((kBlock - size % kBlock) % kBlock);
  if (padding > 0) {
    if (auto read = read_exact(in, buffer.data(), padding); !read) return read;
  }
  return {};
}

}  // namespace

std::expected<void, std::string> extract_package(const fs::path& archive, const fs::path& target) {
  const GzHandle in(gzopen(archive.c_str(), "rb"));
  if (!in) return std::unexpected("cannot open the update package: " + archive.string());
  std::array<char, kBlock> header{};
  bool any_file = false;
  for (;;) {
    if (auto read = read_exact(in.get(), header.data(), kBlock); !read) return read;
    // This test must precede the checksum: a zero block stores 0 but sums to 256, for its eight
    // counted spaces.
    if (std::all_of(header.begin(), header.end(), [](char c) { return c == '\0'; })) break;  // end of archive
    if (!checksum_ok(header.data())) return std::unexpected(std::string("update package has a malformed header"));
    std::string name(field(header.data(), 0, 100));
    const std::string_view prefix = field(header.data(), 345, 155);
    // Long names are split: prefix "share/icons" and name "app.png" give "share/icons/app.png".
    // Joining comes before safe_relative, so the prefix is checked as well.
    if (field(header.data(), 257, 5) == "ustar" && !prefix.empty()) name = std::string(prefix) + "/" + name;
    const auto relative = safe_relative(name);
    if (!relative) return std::unexpected(relative.error());
    const auto size = octal(header.data(), 124, 12);
    const auto mode = octal(header.data(), 100, 8);
    if (!size || !mode) return std::unexpected(std::string("update package has a malformed header"));
    const char type = header[156];
    if (type == '5') {
      if (!relative->empty()) {
        std::error_code error;
        fs::create_directories(target / *relative, error);
        if (error) return std::unexpected("cannot create " + (target / *relative).string() + ": " + error.message());
      }
      continue;
    }
    // Links are refused too; a link to a directory could lead later entries outside the target.
    // NUL is the old mark for a regular file.
    if (type != '0' && type != '\0') {
      return std::unexpected("update package holds an entry that is not a file or directory: " + name);
    }
    if (relative->empty()) return std::unexpected(std::string("update package has a file without a name"));
    std::error_code error;
    // An archive need not list a directory before its files.
    fs::create_directories((target / *relative).parent_path(), error);
    if (error)
      return std::unexpected("cannot create " + (target / *relative).parent_path().string() + ": " + error.message());
    // Of the stored mode only "executable by anyone" survives: 0750 becomes 0755, 0600 becomes
    // 0644, before the umask.
    if (auto written = write_file(in.get(), target / *relative, *size, (*mode & 0111) != 0); !written) return written;
    any_file = true;
  }
  if (!any_file) return std::unexpected(std::string("update package holds no files"));
  return {};
}

}  // namespace ombry::shell::updater
