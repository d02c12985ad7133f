// The streaming reader of cached row lists reads exactly what the record rules read from the
// parsed list, and fails with the same messages.
#include <gtest/gtest.h>

#include "commands/databases/listed_rows.h"
#include "local_store/records.h"

namespace ombry {
namespace {

using commands::databases::ListedRow;
using commands::databases::read_listed_rows;
using local_store::Json;

// The rules applied to the parsed list, member by member.
std::vector<ListedRow> reference(const Json& list) {
  std::vector<ListedRow> rows;
  for (const Json& element : list) {
    ListedRow row;
    row.id = local_store::member_text(element, "id");
    row.cells = local_store::member_json_text(element, "cells").value_or("{}");
    row.position = local_store::member_number(element, "position");
    row.created_by = local_store::member_text(element, "created_by");
    row.created_at = local_store::member_text(element, "created_at");
    row.updated_at = local_store::member_text(element, "updated_at");
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string describe(const std::vector<ListedRow>& rows) {
  std::string text;
  for (const auto& r : rows) {
    text += r.id + "|" + r.cells + "|" + Json(r.position).dump() + "|" + r.created_by + "|" + r.created_at + "|" +
            r.updated_at + "\n";
  }
  return text;
}

TEST(DatabaseListedRows, ReadsWhatTheRecordRulesRead) {
  const char* const lists[] = {
      "[]",
      R"([{"id":"a","cells":{"z":{"b":1,"a":[1,{"y":2,"x":3}]},"a":null},"position":2,"created_by":"u",)"
      R"("created_at":"c","updated_at":"t","database_id":"other"}])",
      R"([{"id":"a"},{"cells":null},{"cells":"text"},{"cells":5},{"cells":[]},{"cells":{}},{"cells":true}])",
      R"([1,"x",null,[{"id":"nested"}],{"id":"after"},[],{}])",
      R"([{"id":5,"position":"3","created_by":{"id":"x"},"created_at":[1],"updated_at":null}])",
      R"([{"id":"first","id":"second","position":1,"position":"late","cells":{"a":1},"cells":[2]}])",
      R"([{"id":"first","id":7}])",
      R"([{"extra":{"id":"deep","cells":{"x":1},"more":[{"position":9}]},"id":"kept","position":-2.5e3}])",
      R"([{"id":"\u00e9\ud83d\ude00\n\"","cells":{"k\u0000":"\u001f"},"position":18446744073709551615}])",
      R"([{"position":9007199254740993,"cells":{"n":1.0,"m":-1e-400,"l":-0}}])",
      R"(  [ { "id" : "spaced" , "cells" : { "b" : 2 , "a" : 1 } } ]  )",
      // Sorted cells are kept as written; repeated or unsorted keys at any depth are sorted.
      R"([{"cells":{"a":[{"b":1,"c":[]},2.5,"x\ty"],"b":{"c":{}}}},{"cells":{"a":1,"a":2,"b":3}},)"
      R"({"cells":[{"b":1,"a":{"d":1,"c":2}},{"a":1}]},{"cells":{"a":{"b":1,"b":{"z":1,"y":2}}}}])",
  };
  for (const char* text : lists) {
    const auto rows = read_listed_rows(text);
    ASSERT_TRUE(rows) << text << ": " << rows.error();
    EXPECT_EQ(describe(*rows), describe(reference(Json::parse(text)))) << text;
  }
}

TEST(DatabaseListedRows, FailsLikeTheJsonReader) {
  for (const char* text : {"", "{}", "5", "\"x\"", "null", "[", "[1,]", "[{\"id\":}]", "[] []", "[{\"a\":1}"}) {
    const auto rows = read_listed_rows(text);
    const auto expected = local_store::parse_json_array(text);
    ASSERT_FALSE(expected) << text;
    ASSERT_FALSE(rows) << text;
    EXPECT_EQ(rows.error(), expected.error()) << text;
  }
  // A number beyond a double is the reader's message, not an exception.
  const auto overflow = read_listed_rows(R"([{"cells":{"m":1e400}}])");
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error(), "[json.exception.out_of_range.406] number overflow parsing '1e400'");
}

}  // namespace
}  // namespace ombry
