// Bridge messages read by simdjson must give exactly what nlohmann's parser gives.
#include <gtest/gtest.h>

#include <string>

#include "dispatch/message_json.h"

namespace ombry {
namespace {

using Json = nlohmann::json;

// Same value, and the same number kinds all the way down (the integer rule tells them apart).
void expect_same(const Json& actual, const Json& expected, const std::string& where) {
  // Fatal, since the branches below pick their accessors by this type. nlohmann keeps signed,
  // unsigned and floating numbers apart, so 7 and 7.0 differ here.
  ASSERT_EQ(actual.type(), expected.type()) << where;
  if (actual.is_object()) {
    ASSERT_EQ(actual.size(), expected.size()) << where;
    // With equal sizes, finding each expected key also rules out extra ones.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      ASSERT_TRUE(actual.contains(it.key())) << where << "." << it.key();
      expect_same(actual[it.key()], it.value(), where + "." + it.key());
    }
  } else if (actual.is_array()) {
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (std::size_t i = 0; i < actual.size(); ++i)
      expect_same(actual[i], expected[i], where + "[" + std::to_string(i) + "]");
  } else {
    // Compared as text because == treats -0.0 and 0.0 as equal, while dump() shows the sign.
    EXPECT_EQ(actual.dump(), expected.dump()) << where;
  }
}

TEST(MessageJson, ReadsWhatTheLibraryParserReads) {
  // 3 << 20 is 3,145,728 characters, a string of 3 MiB.
  const std::string long_text(3 << 20, 'A');
  // The numbers sit on the borders: 9223372036854775808 no longer fits a signed 64-bit integer and
  // becomes unsigned, and 18446744073709551616 no longer fits an unsigned one and becomes a
  // double. For a repeated key the last value counts.
  const std::string texts[] = {
      R"({"name":"delete_sync_queue_entry","args":{"entry_id":7}})",
      R"({"a":-1,"b":9223372036854775807,"c":9223372036854775808,"d":18446744073709551615})",
      R"({"a":18446744073709551616,"b":7.0,"c":1e1,"d":-0.0,"e":2.5e-300})",
      R"({"a":1,"a":2,"b":{"x":[1,{"y":null}],"x":true}})",
      R"({"s":"é\u00e9\ud83d\udcc4\n\"\\/","t":""})",
      R"([[],{},"",0,false])",
      "{\"name\":\"cache_file_data\",\"args\":{\"data_base64\":\"" + long_text + "\"}}",
  };
  for (const std::string& text : texts) {
    const auto parsed = parse_message_json(text);
    ASSERT_TRUE(parsed.has_value()) << text.substr(0, 80);
    expect_same(*parsed, Json::parse(text), text.substr(0, 80));
  }
}

TEST(MessageJson, RefusesWhatTheLibraryRefuses) {
  // 1e400 is well-formed JSON but beyond the range of a double, so it must be refused and not read
  // as infinity.
  for (const char* text : {"", "{", R"({"a":1,})", "[1]x", "\"\xff\"", R"({"a":1e400})", "nul"}) {
    EXPECT_FALSE(parse_message_json(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace ombry
