// Whole-file reads and crash-safe writes. Any thread.
#include "file_cache/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace ombry::file_cache {
namespace {

std::string errno_message() { return std::error_code(errno, std::system_category()).message(); }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now so that a failing close (a late write error) is seen.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  // O_EXCL under a random name: never an existing file. Owner-only: the cache is private data.
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string temporary;
  int raw_fd = -1;
  for (int attempt = 0; attempt < 16 && raw_fd < 0; ++attempt) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    temporary = (target.parent_path() / kTemporaryPrefix).string() + suffix;
    raw_fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (raw_fd < 0 && errno != EEXIST) break;
  }
  FileDescriptor fd(raw_fd);
  if (fd.get() < 0) return std::unexpected(errno_message());
  const auto fail = [&temporary]() -> std::expected<void, std::string> {
    std::string message = errno_message();
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(message));
  };
  if (!write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0 || !fd.close()) return fail();
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail();
  return {};
}

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(errno_message());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(errno_message());
  // Read straight into the result: a copy through a buffer would double the memory traffic of
  // the large files the cache serves. One byte more than the size sees the end in the same pass;
  // a file that grew meanwhile is read on in larger steps.
  std::string bytes;
  std::size_t length = 0;
  std::size_t capacity = (info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0) + 1;
  int error = 0;
  bool at_end = false;
  while (!at_end) {
    bytes.resize_and_overwrite(capacity, [&](char* data, std::size_t size) {
      while (length < size) {
        const ssize_t got = ::read(fd.get(), data + length, size - length);
        if (got < 0) {
          if (errno == EINTR) continue;
          error = errno;
          break;
        }
        if (got == 0) {
          at_end = true;
          break;
        }
        length += static_cast<std::size_t>(got);
      }
      return length;
    });
    if (error != 0) return std::unexpected(std::error_code(error, std::system_category()).message());
    capacity *= 2;
  }
  return bytes;
}

}  // namespace ombry::file_cache
