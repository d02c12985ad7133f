// Database records cache: round trips of databases, properties and views on a real database file.
#include <gtest/gtest.h>

#include "test_support.h"

namespace ombry {
namespace {

using testing::answer_text;
using testing::error_of;
using testing::TestApp;

// Drives the record cache through the app's commands: a test builds a database object, stores it
// with cache_database, then reads it back by command or inspects the tables with SQL. The small
// helpers here carry those steps, and each test starts its own TestApp. A null `properties` or
// `views` leaves that key out altogether, which differs from passing an empty list or a value of
// the wrong type.
Json database_object(const std::string& id, Json properties, Json views) {
  Json database = {{"id", id},           {"workspace_id", "w1"},       {"page_id", "page-" + id},   {"title", "Tasks"},
                   {"created_by", "u1"}, {"created_at", "2024-01-01"}, {"updated_at", "2024-01-02"}};
  if (!properties.is_null()) database["properties"] = std::move(properties);
  if (!views.is_null()) database["views"] = std::move(views);
  return database;
}

// The command takes the record as JSON text inside a string argument, hence the dump. The answer
// is returned unchecked, so that callers can assert success or read the error.
Answer cache(TestApp& app, const Json& database) {
  return app.invoke("cache_database", {{"database", database.dump()}});
}

// Parsing drops the exact spelling of the answer, so tests that care about the text compare
// answer_text directly.
Json cached(TestApp& app, const std::string& id) {
  return Json::parse(answer_text(app.invoke("get_cached_database", {{"database_id", id}})));
}

// Counts the rows returned, not a value in them, so pass "SELECT 1 ..."; a "SELECT COUNT(*)" would
// give 1 whatever the table holds.
std::size_t count(TestApp& app, const std::string& sql) { return app.query(sql).size(); }

// Pins the answer byte for byte: keys are sorted even inside `config`, the integer position 1
// comes back as 1.0, the unknown member "extra" is dropped, `database_id` is filled in, and a view
// without a config gets {}.
TEST(DatabaseCache, RecordTextIsExact) {
  TestApp app;
  const Json database = database_object("d1",
                                        Json::array({{{"id", "p1"},
                                                      {"name", "Name"},
                                                      {"type", "text"},
                                                      {"created_at", "c1"},
                                                      {"position", 1},
                                                      {"config", {{"z", 1}, {"a", {{"y", true}, {"b", nullptr}}}}},
                                                      {"extra", "ignored"}}}),
                                        Json::array({{{"id", "v1"},
                                                      {"name", "Table"},
                                                      {"type", "table"},
                                                      {"created_by", "u1"},
                                                      {"created_at", "c2"},
                                                      {"updated_at", "c3"},
                                                      {"position", 2.5}}}));
  ASSERT_TRUE(cache(app, database));
  const std::string expected =
      R"({"created_at":"2024-01-01","created_by":"u1","id":"d1","page_id":"page-d1",)"
      R"("properties":[{"config":{"a":{"b":null,"y":true},"z":1},"created_at":"c1","database_id":"d1",)"
      R"("id":"p1","name":"Name","position":1.0,"type":"text"}],"title":"Tasks","updated_at":"2024-01-02",)"
      R"("views":[{"config":{},"created_at":"c2","created_by":"u1","database_id":"d1","id":"v1",)"
      R"("name":"Table","position":2.5,"type":"table","updated_at":"c3"}],"workspace_id":"w1"})";
  EXPECT_EQ(answer_text(app.invoke("get_cached_database", {{"database_id", "d1"}})), expected);
  // The lookup by page and the listing by workspace must give the same text as the lookup by id,
  // the listing only adding the array brackets.
  EXPECT_EQ(answer_text(app.invoke("get_cached_database_by_page", {{"page_id", "page-d1"}})), expected);
  EXPECT_EQ(answer_text(app.invoke("get_cached_databases", {{"workspace_id", "w1"}})), "[" + expected + "]");
}

// A member that is missing or of the wrong type reads as its default, "" or 0.0, instead of
// failing the record. Config is the exception: any JSON value is kept, so null stays null and only
// an absent one becomes {}. The owner comes from the enclosing database, whatever the element
// says.
TEST(DatabaseCache, PropertyElementsAreReadByKind) {
  struct Case {
    const char* name;
    Json element;
    const char* expected;  // the PropertyRecord read back
  } const cases[] = {
      {"config null",
       {{"id", "p"}, {"config", nullptr}},
       R"({"config":null,"created_at":"","database_id":"d1","id":"p","name":"","position":0.0,"type":""})"},
      {"config absent",
       {{"id", "p"}},
       R"({"config":{},"created_at":"","database_id":"d1","id":"p","name":"","position":0.0,"type":""})"},
      {"config array",
       {{"id", "p"}, {"config", {3, "x"}}},
       R"({"config":[3,"x"],"created_at":"","database_id":"d1","id":"p","name":"","position":0.0,"type":""})"},
      {"position 3",
       {{"id", "p"}, {"position", 3}},
       R"({"config":{},"created_at":"","database_id":"d1","id":"p","name":"","position":3.0,"type":""})"},
      {"position \"3\"",
       {{"id", "p"}, {"position", "3"}},
       R"({"config":{},"created_at":"","database_id":"d1","id":"p","name":"","position":0.0,"type":""})"},
      {"foreign database_id",
       {{"id", "p"}, {"database_id", "elsewhere"}},
       R"({"config":{},"created_at":"","database_id":"d1","id":"p","name":"","position":0.0,"type":""})"},
      {"name not a string",
       {{"id", "p"}, {"name", 7}},
       R"({"config":{},"created_at":"","database_id":"d1","id":"p","name":"","position":0.0,"type":""})"},
      {"not an object", Json::array({1}),
       R"({"config":{},"created_at":"","database_id":"d1","id":"","name":"","position":0.0,"type":""})"},
  };
  // One app serves all cases. They reuse database "d1" and mostly property "p", so each caching
  // has to clear the previous list first; the size check below would notice a leftover.
  TestApp app;
  for (const auto& c : cases) {
    ASSERT_TRUE(cache(app, database_object("d1", Json::array({c.element}), nullptr))) << c.name;
    const Json properties = cached(app, "d1")["properties"];
    // Stops the test here if the list is empty, since the next line indexes its first element.
    ASSERT_EQ(properties.size(), 1u) << c.name;
    EXPECT_EQ(properties[0].dump(), c.expected) << c.name;
  }
}

TEST(DatabaseCache, StoredConfigThatIsNotJsonReadsAsEmptyObject) {
  TestApp app;
  ASSERT_TRUE(cache(app, database_object("d1", Json::array({{{"id", "p1"}}}), Json::array({{{"id", "v1"}}}))));
  auto db = app.connection();
  // The bad text is put in by SQL, because a config inside a record that parses is itself valid
  // JSON and could not produce this state.
  ASSERT_TRUE(
      db.execute_batch("UPDATE database_properties SET config = '{broken';"
                       "UPDATE database_views SET config = 'nope'"));
  const Json record = cached(app, "d1");
  EXPECT_EQ(record["properties"][0]["config"], Json::object());
  EXPECT_EQ(record["views"][0]["config"], Json::object());
}

// Caching again must update the database's own entry in place. Deleting and reinserting it would
// take the rows along through the cascade that DeletingADatabaseCascades checks, including a row
// created locally.
TEST(DatabaseCache, RecachingKeepsRowsAndReplacesPropertiesAndViews) {
  TestApp app;
  ASSERT_TRUE(
      cache(app, database_object("d1", Json::array({{{"id", "p1"}}, {{"id", "p2"}}}), Json::array({{{"id", "v1"}}}))));
  ASSERT_TRUE(app.invoke("cache_database_rows", {{"database_id", "d1"}, {"rows", R"([{"id":"clean"}])"}}));
  // A row created locally is marked dirty and one from cache_database_rows is not; both kinds are
  // needed to show that recaching leaves rows and flags alone.
  ASSERT_TRUE(app.invoke("create_row_locally",
                         {{"row_id", "dirty"}, {"database_id", "d1"}, {"cells", "{}"}, {"created_by", "u"}}));

  Json again = database_object("d1", Json::array({{{"id", "p3"}, {"position", 1}}}), nullptr);
  again["title"] = "Renamed";
  ASSERT_TRUE(cache(app, again));

  const Json record = cached(app, "d1");
  EXPECT_EQ(record["title"], "Renamed");
  ASSERT_EQ(record["properties"].size(), 1u);
  EXPECT_EQ(record["properties"][0]["id"], "p3");
  EXPECT_EQ(record["views"], Json::array());  // no `views` key: none cached
  EXPECT_EQ(app.query("SELECT id, dirty FROM database_rows ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"clean", "0"}, {"dirty", "1"}}));

  // Without `properties`, or with one that is not a list, nothing stays cached.
  Json bare = database_object("d1", "not a list", nullptr);
  // The string "not a list" stands in for a wrong type: caching succeeds and clears p3 instead of
  // keeping it or failing.
  ASSERT_TRUE(cache(app, bare));
  EXPECT_EQ(cached(app, "d1")["properties"], Json::array());
  EXPECT_EQ(count(app, "SELECT 1 FROM database_rows"), 2u);
}

// Only the parent is deleted, so the children must go through the schema's own rules. Database d2
// is the control: its property must survive, and as it has no views or rows, those two counts need
// no filter.
TEST(DatabaseCache, DeletingADatabaseCascades) {
  TestApp app;
  ASSERT_TRUE(cache(app, database_object("d1", Json::array({{{"id", "p1"}}}), Json::array({{{"id", "v1"}}}))));
  ASSERT_TRUE(cache(app, database_object("d2", Json::array({{{"id", "p2"}}}), nullptr)));
  ASSERT_TRUE(app.invoke("cache_database_rows", {{"database_id", "d1"}, {"rows", R"([{"id":"r1"}])"}}));
  auto db = app.connection();
  ASSERT_TRUE(db.execute_batch("DELETE FROM databases WHERE id = 'd1'"));
  EXPECT_EQ(count(app, "SELECT 1 FROM database_properties WHERE database_id = 'd1'"), 0u);
  EXPECT_EQ(count(app, "SELECT 1 FROM database_views"), 0u);
  EXPECT_EQ(count(app, "SELECT 1 FROM database_rows"), 0u);
  EXPECT_EQ(count(app, "SELECT 1 FROM database_properties WHERE database_id = 'd2'"), 1u);
}

// The order matters: the refused texts come first, so that the count of zero databases can be
// checked before the duplicate case stores d1.
TEST(DatabaseCache, Failures) {
  TestApp app;
  // Not JSON: the reader's message, nothing written.
  for (const char* text : {"", "{\"id\":", "nope"}) {
    // Only the start of the message is compared, because the column differs from one text to the
    // next.
    const std::string message = error_of(app.invoke("cache_database", {{"database", text}}));
    EXPECT_NE(message.find("parse error at line 1, column"), std::string::npos) << message;
  }
  // A number beyond a double is refused the same way rather than ending the program.
  EXPECT_EQ(error_of(app.invoke("cache_database", {{"database", R"({"id":"d9","title":1e400})"}})),
            "[json.exception.out_of_range.406] number overflow parsing '1e400'");
  EXPECT_EQ(count(app, "SELECT 1 FROM databases"), 0u);

  // A duplicate property id fails its insert; what came before stays.
  const std::string message = error_of(
      cache(app, database_object("d1", Json::array({{{"id", "p1"}}, {{"id", "p1"}}}), Json::array({{{"id", "v1"}}}))));
  // The constraint names `id` alone, so two databases cannot hold a property with the same id
  // either.
  EXPECT_EQ(message, "UNIQUE constraint failed: database_properties.id");
  EXPECT_EQ(count(app, "SELECT 1 FROM databases WHERE id = 'd1'"), 1u);
  EXPECT_EQ(count(app, "SELECT 1 FROM database_properties"), 1u);
  // Writing goes database, properties, views, with no rollback. The second p1 fails after the
  // database and the first p1 are in, so the counts are 1, 1 and 0, the view never being reached.
  EXPECT_EQ(count(app, "SELECT 1 FROM database_views"), 0u);

  // A lookup of a single record that finds nothing is an error, while a listing that finds nothing
  // is an empty array.
  EXPECT_EQ(error_of(app.invoke("get_cached_database", {{"database_id", "missing"}})), "Query returned no rows");
  EXPECT_EQ(error_of(app.invoke("get_cached_database_by_page", {{"page_id", "missing"}})), "Query returned no rows");
  EXPECT_EQ(answer_text(app.invoke("get_cached_databases", {{"workspace_id", "empty"}})), "[]");
}

TEST(DatabaseCache, OddObjectsAndOrders) {
  TestApp app;
  // A JSON value that is not an object is a database without members, under the empty id.
  ASSERT_TRUE(app.invoke("cache_database", {{"database", "[1,2]"}}));
  // Its workspace is empty as well, which keeps this entry out of the "w1" listing at the end of
  // the test.
  EXPECT_EQ(app.query("SELECT id, workspace_id, title FROM databases"),
            (std::vector<std::vector<std::string>>{{"", "", ""}}));

  // Properties and views come back in ascending position; equal positions both appear.
  ASSERT_TRUE(
      cache(app, database_object("d1",
                                 Json::array({{{"id", "late"}, {"position", 9}},
                                              {{"id", "tie-a"}, {"position", 2}},
                                              {{"id", "tie-b"}, {"position", 2}},
                                              {{"id", "early"}, {"position", -1.5}}}),
                                 Json::array({{{"id", "v2"}, {"position", 2}}, {{"id", "v1"}, {"position", 1}}}))));
  // Has neither properties nor views, so it adds an entry to the listing but nothing to the
  // property total.
  ASSERT_TRUE(cache(app, database_object("d2", nullptr, nullptr)));
  const Json record = cached(app, "d1");
  std::vector<std::string> ids;
  for (const auto& property : record["properties"]) ids.push_back(property["id"]);
  ASSERT_EQ(ids.size(), 4u);
  // Positions -1.5, 2, 2 and 9 fix only the two ends. The order of the two ties is left open, so
  // the middle is not compared.
  EXPECT_EQ(ids.front(), "early");
  EXPECT_EQ(ids.back(), "late");
  EXPECT_EQ(record["views"][0]["id"], "v1");

  const Json all = Json::parse(answer_text(app.invoke("get_cached_databases", {{"workspace_id", "w1"}})));
  ASSERT_EQ(all.size(), 2u);
  // Summing avoids relying on the order of the two databases: 4 + 0 and 0 + 4 both pass.
  EXPECT_EQ(all[0]["properties"].size() + all[1]["properties"].size(), 4u);
}

}  // namespace
}  // namespace ombry
