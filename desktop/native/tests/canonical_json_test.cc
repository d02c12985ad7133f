// The check that lets stored JSON columns be copied into answers unparsed.
#include <gtest/gtest.h>

#include <string>

#include "commands/databases/canonical_json.h"
#include "local_store/records.h"

namespace ombry::commands::databases {
namespace {

struct Case {
  std::string text;
  bool canonical;
};

const Case kCases[] = {
    Case{R"({})", true},
    Case{R"([])", true},
    Case{R"(null)", true},
    Case{R"("text")", true},
    Case{R"({"a":1,"b":[true,false,null],"c":{"d":"e"}})", true},
    Case{R"({"n":-12,"f":1.5})", false},  // keys out of order
    Case{R"({"f":1.5,"g":-0.25,"h":100.0,"i":1e+20,"j":-0.0})", true},
    Case{R"({"a":1,"a":2})", false},  // a repeated key keeps only the last
    Case{R"({"a": 1})", false},
    Case{" {}", false},
    Case{"{}\n", false},
    Case{R"({"a":1.50})", false},
    Case{R"({"a":1E5})", false},
    Case{R"({"a":100})", true},
    Case{R"({"a":1e5})", false},
    Case{R"({"a":-0})", false},
    Case{R"({"a":012})", false},
    Case{R"({"a":12345678901234567890})", false},  // too long to prove
    Case{R"({"a":1.0e400})", false},               // not finite: written as null
    Case{R"(["é","📄","a\"b\\c\n\t\r\b\f","\u001f"])", true},
    Case{R"(["\u00e9"])", false},
    Case{R"(["\/"])", false},
    Case{R"(["\u000a"])", false},
    Case{R"(["\u001F"])", false},
    Case{"[\"\x01\"]", false},
    Case{"[\"\xff\"]", false},
    Case{"[\"\xed\xa0\x80\"]", false},  // a surrogate in UTF-8
    Case{R"({"\u0061":1})", false},
    Case{R"({"B":1,"a":2})", true},
    Case{"{\"a\":1,\"\xc3\xa9\":2}", true},
    Case{"", false},
    Case{"{", false},
    Case{R"({"a"})", false},
    Case{R"([1,])", false},
    Case{R"([1]x)", false},
    Case{"tru", false},
    Case{"nulls", false},
    Case{std::string(100, '[') + std::string(100, ']'), false},
};

TEST(CanonicalJson, AcceptsOnlyWhatTheWriterReproduces) {
  for (const Case& c : kCases) {
    EXPECT_EQ(is_canonical_json(c.text), c.canonical) << c.text;
    if (c.canonical) {
      // Whatever is accepted must come out of a parse and write unchanged.
      EXPECT_EQ(local_store::to_compact_json(local_store::Json::parse(c.text)), c.text);
    }
  }
}

}  // namespace
}  // namespace ombry::commands::databases
