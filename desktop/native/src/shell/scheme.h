// Requests and responses of custom URI schemes, independent of the web view. Any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "shell/app_handle.h"

namespace ombry::shell {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct SchemeRequest {
  std::string uri;     // the full URI as the web view requested it, e.g. ombry-local://localhost/x
  std::string method;  // "GET" when the web view does not say
  Headers headers;
};

// An open regular file sent as a response body. The web view streams it, so a large file is
// never copied whole into memory and the handler does not wait on the disk for its bytes.
class FileBody {
 public:
  // Takes ownership of `fd`.
  FileBody(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~FileBody();
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;

  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }

 private:
  int fd_;
  std::uint64_t size_;
};

using FileBodyPtr = std::shared_ptr<const FileBody>;

struct SchemeResponse {
  int status = 200;
  Headers headers;  // in the order they are sent; Content-Type among them
  std::variant<std::string, FileBodyPtr> body;
};

// The bytes a response sends: its body, or its file read whole.
std::expected<std::string, std::string> response_bytes(const SchemeResponse& response);

// A synchronous handler: runs on the command thread between commands; the shell sends its
// response from the main loop.
using SchemeHandler = std::function<SchemeResponse(const AppHandle& app, const SchemeRequest& request)>;

}  // namespace ombry::shell
