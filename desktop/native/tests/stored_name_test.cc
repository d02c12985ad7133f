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

}  // namespace
}  // namespace ombry
