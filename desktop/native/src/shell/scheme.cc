// File bodies of scheme responses. Any thread.
#include "shell/scheme.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace ombry::shell {

// Closes a file body's descriptor when its last holder lets go, and turns either kind of response
// body into one string.
FileBody::~FileBody() { ::close(fd_); }

std::expected<std::string, std::string> response_bytes(const SchemeResponse& response) {
  if (const auto* text = std::get_if<std::string>(&response.body)) return *text;
  const FileBody& file = *std::get<FileBodyPtr>(response.body);
  std::string bytes;
  std::size_t length = 0;
  // The callback can only return a length, so a read error is kept here and reported after the
  // resize.
  int error = 0;
  // Positional reads: the descriptor's offset belongs to whoever streams it.
  bytes.resize_and_overwrite(file.size(), [&](char* data, std::size_t size) {
    while (length < size) {
      const ssize_t got = ::pread(file.fd(), data + length, size - length, static_cast<off_t>(length));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error = errno;
      // Zero means end of file: if a file recorded as 100 bytes now holds 60, the result is those
      // 60 bytes and no error.
      if (got <= 0) break;
      length += static_cast<std::size_t>(got);
    }
    return length;
  });
  if (error != 0) return std::unexpected(std::error_code(error, std::system_category()).message());
  return bytes;
}

}  // namespace ombry::shell
