// A release feed on 127.0.0.1 for updater tests: fixed bodies by path, optionally cut short after
// announcing their full length. Thread-safe.
#pragma once

#include <string>

#include "http_test_server.h"

namespace ombry::testing {

class UpdateFeedServer : public HttpTestServer {
 public:
  using File = Reply;
  void put(const std::string& path, File file) { set_reply(path, std::move(file)); }
};

}  // namespace ombry::testing
