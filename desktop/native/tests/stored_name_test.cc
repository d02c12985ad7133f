// The file cache's stored names, on the names that would leave or be their directory, and the
// strictness of its base64 reader.
#include <gtest/gtest.h>

#include "file_cache/base64.h"
#include "file_cache/stored_name.h"

namespace ombry {
namespace {

TEST(StoredName, NamesThatWouldLeaveOrBeTheDirectoryAreRefused) {
  struct Case {
    std::string_view id;
    std::string_view filename;
    std::string_view expected;  // empty when refused
  };
  const Case cases[] = {
      {"f1", "Photo.JPG", "f1.jpg"}, {"f1", "noext", "f1.bin"}, {"", "a.png", ".png"},
      {"", "trailing.", ""},  // "." is the cache directory itself
      {"..", "a.png", ""},           {"a/b", "a.png", ""},      {"f1", "a.p/g", ""},
  };
  for (const auto& c : cases) {
    const auto name = file_cache::stored_name(c.id, c.filename);
    if (c.expected.empty()) {
      EXPECT_FALSE(name) << c.id << " / " << c.filename << " -> " << name.value_or("");
    } else {
      EXPECT_EQ(name.value_or("refused"), c.expected) << c.id << " / " << c.filename;
    }
  }
}

TEST(Base64, BytesOutsideTheAlphabetAreRefused) {
  for (const std::string_view text : {"bn\xd1"
                                      "b",
                                      "aGVs\xe2\x80\x8b"
                                      "bG8=",
                                      "aGVsbG8\xff", "aGVs bG8="}) {
    EXPECT_FALSE(file_cache::decode_base64(text)) << text;
  }
  EXPECT_EQ(file_cache::decode_base64("aGVsbG8=").value_or(""), "hello");
}

TEST(Base64, EveryByteOutsideTheAlphabetIsRefusedWherePlaced) {
  const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    if (alphabet.find(c) != std::string_view::npos) continue;
    // At the start, inside a long run (past the eight-byte steps) and last.
    for (std::string text :
         {std::string(1, c) + "GVsbG8=", std::string(16, 'A') + c + "GVsbG8=", std::string("aGVsbG8") + c}) {
      EXPECT_FALSE(file_cache::decode_base64(text)) << "byte " << byte;
    }
  }
  const std::string long_text = file_cache::encode_base64(std::string(1000, '\x7f'));
  EXPECT_EQ(file_cache::decode_base64(long_text).value_or(""), std::string(1000, '\x7f'));
}

}  // namespace
}  // namespace ombry
