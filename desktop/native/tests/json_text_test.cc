// The fast JSON writer must give byte for byte what the JSON library writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatch/bridge_message.h"
#include "dispatch/json_text.h"

namespace ombry {
namespace {

std::string library_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

TEST(JsonText, WritesStringsAsTheLibraryDoes) {
  const std::string texts[] = {
      "",
      "plain ascii",
      "quote \" backslash \\ slash /",
      std::string("controls \b\f\n\r\t \x01\x1f\x7f and nul ") + '\0' + "!",
      "é 漢字 📄 U+FFFF \xEF\xBF\xBF",
      "[{\"id\":1,\"payload\":\"{\\\"title\\\":\\\"a\\\"}\"}]",
      // Broken UTF-8: lone continuation, overlong, surrogate, truncated, above U+10FFFF.
      "a\x80z",
      "\xC0\xAF",
      "\xED\xA0\x80",
      "ok \xE2\x82",
      "\xF4\x90\x80\x80",
      "\xFF",
  };
  std::vector<std::string> all(std::begin(texts), std::end(texts));
  // Each kind of special byte at every offset of a word, so that no lane of the word scan misses it.
  for (const std::string special : {"\"", "\\", "\n", "\x1f", "\xc3\xa9", "\x80"}) {
    for (std::size_t at = 0; at < 17; ++at) all.push_back(std::string(at, 'a') + special + std::string(19, 'b'));
  }
  for (const std::string& text : all) {
    std::string out;
    append_json_string(out, text);
    EXPECT_EQ(out, library_text(Json(text))) << library_text(Json(text));
    EXPECT_EQ(json_text(Json(text)), library_text(Json(text)));
  }
}

TEST(JsonText, ReplyEnvelopes) {
  const Json id = 7;
  const Json null_id;
  EXPECT_EQ(reply_json(Answer(Json("a\"b"))), R"({"ok":"a\"b"})");
  EXPECT_EQ(reply_json(Answer(Json{{"b", 1}, {"a", nullptr}}), &id), R"({"id":7,"ok":{"a":null,"b":1}})");
  EXPECT_EQ(reply_json(Answer(std::unexpected("no \"db\"")), &null_id), R"({"error":"no \"db\"","id":null})");
  EXPECT_EQ(reply_json(Answer(std::unexpected("x"))), R"({"error":"x"})");
}

}  // namespace
}  // namespace ombry
