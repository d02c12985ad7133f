// The streaming list reader must read every element exactly as the tree-based member readers do.
#include <gtest/gtest.h>

#include <limits>

#include "local_store/record_list.h"
#include "local_store/record_writer.h"
#include "local_store/records.h"

namespace ombry::local_store {
namespace {

// The order fixes the indexes in by_stream: record[0] is id, record[4] is parent_id. A member
// added or moved here has to change there and in by_tree too.
constexpr MemberSpec kMembers[] = {{"id"}, {"position"}, {"flag"}, {"content", MemberKind::json}, {"parent_id"}};

// What the tree readers make of one element, in the streaming reader's terms.
std::string by_tree(const Json& element) {
  // "<NULL>" marks an optional without a value, which keeps a missing parent_id apart from an
  // empty one. The position goes through Json's dump on both sides, so the numbers are compared as
  // written text.
  return member_text(element, "id", "<none>") + "|" + Json(member_number(element, "position")).dump() + "|" +
         (member_bool(element, "flag") ? "true" : "false") + "|" +
         member_json_text(element, "content").value_or("<NULL>") + "|" +
         member_optional_text(element, "parent_id").value_or("<NULL>");
}
std::string by_stream(std::span<const MemberValue> record) {
  return std::string(record[0].text_or("<none>")) + "|" + Json(record[1].number_or_zero()).dump() + "|" +
         (record[2].boolean_or_false() ? "true" : "false") + "|" +
         std::string(record[3].json_text().value_or("<NULL>")) + "|" +
         std::string(record[4].optional_text().value_or("<NULL>"));
}

TEST(RecordList, ElementsReadAsTheTreeReadersReadThem) {
  // No expected values are written down: the tree readers decide and the stream has to agree, also
  // on repeated members, wrong types and an "id" nested inside another member. Among the numbers,
  // 18446744073709551615 is 2^64-1, -9223372036854775808 is -2^63 and 9007199254740993 is 2^53+1,
  // the first whole number a double cannot hold.
  const char* const elements[] = {
      R"({"id":"a","position":2,"flag":true,"content":{"z":[1,{"b":2,"a":1}],"a":null},"parent_id":"p"})",
      R"({"id":7,"position":"2","flag":1,"parent_id":null})",
      R"({"content":null})",
      R"({"content":"text"})",
      R"({"content":[1,2.5,"x",[],{}]})",
      R"({"content":3})",
      R"({"other":{"id":"inner","content":{"x":1}},"list":[{"id":"in-array"}],"id":"outer"})",
      R"({"id":"first","id":"second"})",
      R"({"id":"first","id":5})",
      R"({"id":{"deep":"x"},"position":{"n":1}})",
      R"({"position":1.5e3,"position":18446744073709551615})",
      R"({"position":-3,"flag":false,"flag":true})",
      R"({"content":{"a":1},"content":{"b":2}})",
      R"({"content":{"k":{"k":{"k":"deep"}}},"id":"after"})",
      R"({"id":"é \"quoted\" \u0000"})",
      R"({"id":"tab\tnew\nline\/slash\\ \b\f\r 😀 \ud83d\ude00"})",
      R"({"id":"😀 ü € ǅ","parent_id":"\u00e9"})",
      R"({"position":-0,"id":""})",
      R"({"position":1E5})",
      R"({"position":-12.5e-3})",
      R"({"position":123456789012345678901234567890})",
      R"({"position":-9223372036854775808})",
      R"({"position":9007199254740993})",
      R"({"position":0.1})",
      R"({"content":{"b":"\u0041","a":[true,false,null,-1.5E+2]}})",
      R"( { "id" : "spaced" , "position" : 4 } )",
      R"({})",
      R"([{"id":"x"}])",
      R"(5)",
      R"(null)",
      R"("id")",
  };
  // Each element alone (most take the fast path), then all in one list.
  for (const char* element : elements) {
    // The text is a temporary that is gone after this statement, while the records are read below,
    // so the test relies on the list not pointing into it.
    const auto alone = read_record_list(std::string("[") + element + "]", kMembers);
    ASSERT_TRUE(alone) << element << ": " << alone.error();
    ASSERT_EQ(alone->size(), 1u) << element;
    EXPECT_EQ(by_stream(alone->record(0)), by_tree(Json::parse(element))) << element;
  }
  std::string text = "[";
  // The size is 1 while only the bracket is there, so the first element gets no comma and each
  // later one does.
  for (const char* element : elements) text += std::string(text.size() > 1 ? "," : "") + element;
  text += "]";
  const auto list = read_record_list(text, kMembers);
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), std::size(elements));
  for (std::size_t i = 0; i < std::size(elements); ++i) {
    // A value left over from the element before would show here: {} comes right after the element
    // with id "spaced" and position 4.
    EXPECT_EQ(by_stream(list->record(i)), by_tree(Json::parse(elements[i]))) << elements[i];
  }
  EXPECT_EQ(read_record_list("[]", kMembers)->size(), 0u);
  EXPECT_EQ(read_record_list(" [ ] \n", kMembers)->size(), 0u);
}

TEST(RecordList, FailuresCarryTheWholeTextReadersMessage) {
  // Besides broken syntax and a top level that is no array, some texts are not valid UTF-8: C0 80
  // is an overlong NUL, ED A0 80 a surrogate, F4 90 80 80 would be U+110000, one past the last
  // code point, and E2 82 is cut short. 1e400 is well-formed but too large for a double.
  for (const char* text : {"",
                           "[",
                           "[1,]",
                           "[{\"id\":}]",
                           "[1] 2",
                           "{}",
                           "5",
                           "\"[]\"",
                           "{\"a\":",
                           "null",
                           "{\n\"a\": [1,\n2]\n}",
                           "[01]",
                           "[1.]",
                           "[-]",
                           "[1e]",
                           "[.5]",
                           "[+1]",
                           "[tru]",
                           "[nul]",
                           "[\"\\x\"]",
                           "[{\"a\":1,}]",
                           "[{\"a\" 1}]",
                           "[{1:2}]",
                           "[\"\x01\"]",
                           "[\"\xC0\x80\"]",
                           "[\"\xED\xA0\x80\"]",
                           "[\"\xF4\x90\x80\x80\"]",
                           "[\"\xE2\x82\"]",
                           "[{\"id\":\"\xFF\"}]",
                           "[\"\\ud800\"]",
                           "[{\"content\":[1,]}]",
                           "[]]",
                           "[,]",
                           "[1e400]",
                           "[{\"position\":-1e999}]"}) {
    const auto list = read_record_list(text, kMembers);
    ASSERT_FALSE(list) << text;
    EXPECT_EQ(list.error(), parse_json_array(text).error()) << text;
  }
}

TEST(RecordWriter, NumbersAndStringsAsTheSerialiserWritesThem) {
  // Whole numbers on both sides of 1e15 and the sign of zero are places where the written form may
  // change. JSON has no form for infinity and NaN, so there too the serialiser's choice is the
  // rule.
  for (const double value :
       {0.0, -0.0, 3.0, -3.0, 0.1, 2.5, 1e14, 999999999999999.0, 1e15, 1e16, -1e20, 1e-7, 123456789.125,
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    std::string out;
    RecordWriter(out).real(value);
    EXPECT_EQ(out, to_compact_json(Json(value))) << value;
  }
  // The length 4 is given because a string built from the literal alone would end before its NUL.
  // The byte 0xff never occurs in UTF-8, so the last text compares how both sides treat bad input.
  for (const std::string& text : std::vector<std::string>{"", "plain", "quote \" and \\", "tab\t",
                                                          std::string("nul\0", 4), "\x7f", "é 😀", "bad \xff utf-8"}) {
    std::string out;
    RecordWriter(out).string(text);
    EXPECT_EQ(out, to_compact_json(Json(text))) << text;
  }
}

}  // namespace
}  // namespace ombry::local_store
