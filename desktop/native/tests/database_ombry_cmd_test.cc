// The database cache commands through the real ombry-cmd binary: the exact answer texts.
#include <gtest/gtest.h>

#include <regex>

#include "test_support.h"

namespace ombry {
namespace {

using testing::run_ombry_cmd;
using testing::TempDir;

// Sends a fixed script of cache commands to ombry-cmd and compares the answers as exact text. Each
// command is wrapped as an object with cmd and args, and run_ombry_cmd returns one output per
// input, matched by index. Later commands read what earlier ones stored, so their order matters.
// Answers that contain the current time are matched by regular expressions instead of fixed text.
Json line(const char* cmd, Json args) { return {{"cmd", cmd}, {"args", std::move(args)}}; }

TEST(DatabaseOmbryCmd, AnswersAreExactTexts) {
  TempDir dir;
  // The property names "x" as its database but is answered with "d1", and the view's config keys b
  // and a come back sorted.
  const std::string database =
      R"({"id":"d1","workspace_id":"w1","page_id":"pg","title":"T","created_by":"u","created_at":"c",)"
      R"("updated_at":"t","properties":[{"id":"p1","name":"N","type":"text","position":3,"config":null,)"
      R"("database_id":"x","created_at":"c"}],"views":[{"id":"v1","name":"V","type":"table","position":1,)"
      R"("config":{"b":2,"a":1},"created_by":"u","created_at":"c","updated_at":"t"}]})";
  // Adding or moving a command shifts the indexes used in expected and in the checks of outputs 4,
  // 6 and 11. A failed command does not end the run: the lookup of "nope" fails and the next
  // command still answers.
  const std::vector<Json> input = {
      line("cache_database", {{"database", database}}),
      line("get_cached_database_by_page", {{"page_id", "pg"}}),
      line("cache_database_rows",
           {{"database_id", "d1"},
            {"rows",
             R"([{"id":"r1","position":1,"cells":{"b":{"x":1},"a":1}},{"id":"r2","cells":null,"position":10.5}])"}}),
      line("get_cached_database_rows", {{"database_id", "d1"}}),
      line("update_row_locally",
           {{"database_id", "d1"}, {"row_id", "r1"}, {"cells", R"({"b":{"y":2},"c":null})"}, {"position", 2}}),
      line("update_property_locally",
           {{"database_id", "d1"}, {"property_id", "p1"}, {"params", R"({"config":{"o":[]},"name":"M"})"}}),
      line("create_row_locally", {{"row_id", "r3"}, {"database_id", "d1"}, {"cells", "oops"}, {"created_by", "u"}}),
      line("delete_view_locally", {{"database_id", "d1"}, {"view_id", "none"}}),
      line("get_cached_database", {{"database_id", "nope"}}),
      line("get_cached_databases", {{"workspace_id", "none"}}),
      line(
          "create_property_locally",
          {{"property_id", "p9"}, {"database_id", "nodb"}, {"name", "N"}, {"property_type", "text"}, {"config", "{}"}}),
      line("cache_database_rows", {{"database_id", "d1"}, {"rows", "{}"}}),
  };
  const auto output = run_ombry_cmd(dir.path() / "data", input);
  // Fatal on purpose, since the code below indexes output by input position.
  ASSERT_EQ(output.size(), input.size());

  // An answered record is JSON text inside the "ok" string, hence the escaped quotes; a command
  // with nothing to return gives a plain null.
  const char* const expected[] = {
      R"({"ok":null})",
      R"({"ok":"{\"created_at\":\"c\",\"created_by\":\"u\",\"id\":\"d1\",\"page_id\":\"pg\",\"properties\":[{\"config\":null,)"
      R"(\"created_at\":\"c\",\"database_id\":\"d1\",\"id\":\"p1\",\"name\":\"N\",\"position\":3.0,\"type\":\"text\"}],)"
      R"(\"title\":\"T\",\"updated_at\":\"t\",\"views\":[{\"config\":{\"a\":1,\"b\":2},\"created_at\":\"c\",\"created_by\":\"u\",)"
      R"(\"database_id\":\"d1\",\"id\":\"v1\",\"name\":\"V\",\"position\":1.0,\"type\":\"table\",\"updated_at\":\"t\"}],)"
      R"(\"workspace_id\":\"w1\"}"})",
      R"({"ok":null})",
      R"({"ok":"[{\"cells\":{\"a\":1,\"b\":{\"x\":1}},\"created_at\":\"\",\"created_by\":\"\",\"database_id\":\"d1\",\"id\":\"r1\",)"
      R"(\"position\":1.0,\"updated_at\":\"\"},{\"cells\":null,\"created_at\":\"\",\"created_by\":\"\",\"database_id\":\"d1\",)"
      R"(\"id\":\"r2\",\"position\":10.5,\"updated_at\":\"\"}]"})",
      nullptr,  // update_row_locally: carries the time; checked below
      R"({"ok":"{\"config\":{\"o\":[]},\"created_at\":\"c\",\"database_id\":\"d1\",\"id\":\"p1\",\"name\":\"M\",\"position\":3.0,\"type\":\"text\"}"})",
      nullptr,  // create_row_locally: checked below
      R"({"ok":null})",
      R"({"error":"Query returned no rows"})",
      R"({"ok":"[]"})",
      R"({"error":"FOREIGN KEY constraint failed"})",
      nullptr,  // the JSON reader's message
  };
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (expected[i]) {
      EXPECT_EQ(output[i].dump(), expected[i]) << input[i].dump();
    }
  }

  // Accepts a time with a +00:00 offset and either no fraction or one of 3, 6 or 9 digits, so
  // 2026-01-01T00:00:00.123+00:00 matches and a trailing Z does not.
  const std::string time = R"re(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)re";
  // Cells merge by top-level key: a stays 1, b is replaced as a whole and loses x, and c is kept
  // as null. The row was cached without created_at, so only updated_at holds a time.
  EXPECT_TRUE(std::regex_match(
      output[4].dump(),
      std::regex(
          R"re(\{"ok":"\{\\"cells\\":\{\\"a\\":1,\\"b\\":\{\\"y\\":2\},\\"c\\":null\},\\"created_at\\":\\"\\",)re"
          R"re(\\"created_by\\":\\"\\",\\"database_id\\":\\"d1\\",\\"id\\":\\"r1\\",\\"position\\":2\.0,)re"
          R"re(\\"updated_at\\":\\")re" +
          time + R"re(\\"\}"\})re")))
      << output[4].dump();
  // The cells text "oops" is answered as {}. The largest position is r2's 10.5, as r1 only moved
  // to 2, so the new row gets 11.5.
  EXPECT_TRUE(std::regex_match(
      output[6].dump(),
      std::regex(
          R"re(\{"ok":"\{\\"cells\\":\{\},\\"created_at\\":\\")re" + time +
          R"re(\\",\\"created_by\\":\\"u\\",\\"database_id\\":\\"d1\\",\\"id\\":\\"r3\\",\\"position\\":11\.5,)re"
          R"re(\\"updated_at\\":\\")re" +
          time + R"re(\\"\}"\})re")))
      << output[6].dump();
  ASSERT_TRUE(output[11].contains("error"));
  EXPECT_EQ(output[11]["error"], "invalid type: object, expected a sequence at line 1 column 2");
}

}  // namespace
}  // namespace ombry
