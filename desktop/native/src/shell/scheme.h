// Requests and responses of custom URI schemes, independent of the web view. Any thread.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_handle.h"

namespace ombry::shell {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct SchemeRequest {
  std::string uri;     // the full URI as the web view requested it, e.g. ombry-local://localhost/x
  std::string method;  // "GET" when the web view does not say
  Headers headers;
};

struct SchemeResponse {
  int status = 200;
  Headers headers;  // in the order they are sent; Content-Type among them
  std::string body;
};

// A synchronous handler: runs on the command thread between commands; the shell sends its
// response from the main loop.
using SchemeHandler = std::function<SchemeResponse(const AppHandle& app, const SchemeRequest& request)>;

}  // namespace ombry::shell
