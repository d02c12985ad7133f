// Any address through the ombry-local handler over a throw-away data directory: never a crash,
// and nothing but a file or the not-found response.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "protocol/local_file_scheme.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ombry;
  const auto& app = fuzz::fuzz_app();
  const shell::SchemeRequest request{.uri = std::string(fuzz::as_text(data, size)), .method = "GET", .headers = {}};
  const auto response = protocol::handle_local_file_request(app, request);
  if (response.status != 200 && response.status != 404) fuzz::broken("unexpected status");
  if (auto bytes = shell::response_bytes(response); !bytes) fuzz::broken("response body unreadable");
  return 0;
}
