// Base64 file contents and the file cache's stored names. Decoding any text never fails other
// than with a message, a decoded text encodes back to itself, and a stored name never leaves its
// directory. The input's first NUL splits it into id and file name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "file_cache/base64.h"
#include "file_cache/stored_name.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ombry;
  const auto text = fuzz::as_text(data, size);

  if (auto decoded = file_cache::decode_base64(text); decoded) {
    if (file_cache::encode_base64(*decoded) != text) fuzz::broken("decoded base64 does not encode back");
  }
  const std::string encoded = file_cache::encode_base64(text);
  auto round = file_cache::decode_base64(encoded);
  if (!round || *round != text) fuzz::broken("base64 round trip");

  const auto split = text.find('\0');
  const auto id = text.substr(0, split);
  const auto filename = split == std::string_view::npos ? std::string_view{} : text.substr(split + 1);
  if (auto name = file_cache::stored_name(id, filename); name) {
    if (name->find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos) {
      fuzz::broken("stored name leaves its directory");
    }
    if (*name == "." || *name == "..") fuzz::broken("stored name is a directory");
  }
  (void)file_cache::stored_extension(text);
  return 0;
}
