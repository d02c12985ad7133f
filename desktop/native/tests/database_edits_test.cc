// Local property and view edits: positions, stored and answered config, update assignments and
// queue payloads on a real database file.
#include <gtest/gtest.h>

#include "test_support.h"

namespace ombry {
namespace {

using testing::answer_text;
using testing::error_of;
using testing::TestApp;
using Rows = std::vector<std::vector<std::string>>;

// Runs the local create, update and delete commands for properties and views and compares the
// answer, the stored table rows and the entries in sync_queue. Each test opens its own TestApp and
// caches the parent database first, because creating a property or view under an uncached database
// breaks the foreign key. The create helpers send fixed names and types, so expected payloads can
// be written out in full. The two tests of applied updates loop over cases on one app and cache
// the database again on each pass, which resets the record while the queue keeps growing.
void cache_database(TestApp& app, const std::string& id, Json properties = Json::array(), Json views = Json::array()) {
  const Json database = {{"id", id},
                         {"workspace_id", "w"},
                         {"page_id", "p"},
                         {"created_by", "u"},
                         {"created_at", "c"},
                         {"updated_at", "u"},
                         {"properties", std::move(properties)},
                         {"views", std::move(views)}};
  ASSERT_TRUE(app.invoke("cache_database", {{"database", database.dump()}}));
}

// Returns the raw Answer so that a test can check either the record or the error. The config is
// passed as text, which lets a caller send something that is not JSON.
Answer create_property(TestApp& app, const std::string& id, const std::string& database_id,
                       const std::string& config = "{}") {
  return app.invoke("create_property_locally", {{"property_id", id},
                                                {"database_id", database_id},
                                                {"name", "Status"},
                                                {"property_type", "select"},
                                                {"config", config}});
}

// The created_by value "u7" comes back in the answer but is not part of the queued payload.
Answer create_view(TestApp& app, const std::string& id, const std::string& database_id,
                   const std::string& config = "{}") {
  return app.invoke("create_view_locally", {{"view_id", id},
                                            {"database_id", database_id},
                                            {"name", "Board"},
                                            {"view_type", "kanban"},
                                            {"config", config},
                                            {"created_by", "u7"}});
}

// Ordered by id, so back() is the entry of the latest command and comparisons of the whole queue
// have a fixed order.
Rows queue(TestApp& app) {
  return app.query("SELECT operation, entity_type, entity_id, payload FROM sync_queue ORDER BY id");
}

// A new property or view takes the largest position among its own kind in its own database, plus
// 1. With properties at 1 and 2 in d1 the next one gets 3.0, while the first view of d1 still gets
// 1.0.
TEST(DatabaseEdits, PositionsCountPerTable) {
  TestApp app;
  cache_database(app, "d1", Json::array({{{"id", "a"}, {"position", 1}}, {{"id", "b"}, {"position", 2}}}));
  cache_database(app, "d2");
  // The row at position 7 must not push up the properties or views of d2, which start at 1.0. Only
  // the row created at the end builds on it: 7 + 1 = 8.0.
  ASSERT_TRUE(app.invoke("cache_database_rows", {{"database_id", "d2"}, {"rows", R"([{"id":"r","position":7}])"}}));

  struct Case {
    const char* kind;
    const char* database_id;
    // Compared as dumped text, because 3.0 and 3 would be equal as numbers and the test pins the
    // decimal form.
    const char* expected;
  } const cases[] = {
      {"property", "d1", "3.0"}, {"property", "d2", "1.0"}, {"property", "d2", "2.0"},
      {"view", "d1", "1.0"},     {"view", "d1", "2.0"},     {"view", "d2", "1.0"},
  };
  int n = 0;
  // The cases build on each other and must stay in this order: the second property of d2 gets 2.0
  // only because the case before it created one at 1.0.
  for (const auto& c : cases) {
    // The running number keeps ids apart, since a repeated property id would fail the UNIQUE
    // constraint.
    const std::string id = std::string(c.kind) + std::to_string(++n);
    const Answer answer = std::string(c.kind) == "property" ? create_property(app, id, c.database_id)
                                                            : create_view(app, id, c.database_id);
    EXPECT_EQ(Json::parse(answer_text(answer))["position"].dump(), c.expected) << id;
  }
  // Rows keep their own count.
  const Answer row =
      app.invoke("create_row_locally", {{"row_id", "r2"}, {"database_id", "d2"}, {"cells", "{}"}, {"created_by", "u"}});
  EXPECT_EQ(Json::parse(answer_text(row))["position"].dump(), "8.0");
}

// Config exists in two forms. The table keeps the argument's text unchanged, while the answer and
// the queue carry the parsed value with sorted keys, or {} when the text does not parse. So {"b":
// [1], "a": null} keeps its spaces and order in the table but is answered as {"a":null,"b":[1]}.
TEST(DatabaseEdits, CreatesAnswerTheArgumentsAndStoreConfigAsReceived) {
  TestApp app;
  cache_database(app, "d1");
  const Json property = Json::parse(answer_text(create_property(app, "p1", "d1", "{bad json")));
  // The command sets the time, so it is taken from the answer and put into the expected text.
  const std::string now = property["created_at"];
  EXPECT_EQ(property.dump(), R"({"config":{},"created_at":")" + now +
                                 R"(","database_id":"d1","id":"p1","name":"Status","position":1.0,"type":"select"})");
  const Json view = Json::parse(answer_text(create_view(app, "v1", "d1", R"({"b": [1], "a": null})")));
  // Used for both times below, so the answer matches only if created_at and updated_at are equal.
  const std::string then = view["created_at"];
  EXPECT_EQ(view.dump(), R"({"config":{"a":null,"b":[1]},"created_at":")" + then +
                             R"(","created_by":"u7","database_id":"d1","id":"v1","name":"Board","position":1.0,)"
                             R"("type":"kanban","updated_at":")" +
                             then + R"("})");

  EXPECT_EQ(app.query("SELECT config FROM database_properties"), (Rows{{"{bad json"}}));
  // SQLite yields 1 for a true comparison, which proves the stored times equal without knowing
  // them.
  EXPECT_EQ(app.query("SELECT config, created_at = updated_at FROM database_views"),
            (Rows{{R"({"b": [1], "a": null})", "1"}}));
  // The table still holds "{bad json" for p1, so the read path has to fall back to {} as well.
  const Json cached = Json::parse(answer_text(app.invoke("get_cached_database", {{"database_id", "d1"}})));
  EXPECT_EQ(cached["properties"][0]["config"], Json::object());
  EXPECT_EQ(
      queue(app),
      (Rows{{"createProperty", "property", "p1", R"({"config":{},"database_id":"d1","name":"Status","type":"select"})"},
            {"createView", "view", "v1",
             R"({"config":{"a":null,"b":[1]},"database_id":"d1","name":"Board","type":"kanban"})"}}));
}

// Both kinds of constraint failure must leave the queue alone; the single entry counted at the end
// belongs to the one create that succeeds.
TEST(DatabaseEdits, CreateFailuresQueueNothing) {
  TestApp app;
  cache_database(app, "d1");
  EXPECT_EQ(error_of(create_property(app, "p1", "uncached")), "FOREIGN KEY constraint failed");
  EXPECT_EQ(error_of(create_view(app, "v1", "uncached")), "FOREIGN KEY constraint failed");
  // Using p1 again also shows that the failed create stored no property, or this one would hit the
  // UNIQUE constraint.
  ASSERT_TRUE(create_property(app, "p1", "d1"));
  EXPECT_EQ(error_of(create_property(app, "p1", "d1")), "UNIQUE constraint failed: database_properties.id");
  EXPECT_EQ(queue(app).size(), 1u);
}

// Name and type are taken only when they are strings, config whatever its JSON kind. Params that
// are not an object change none of the three columns, yet are still queued.
TEST(DatabaseEdits, PropertyUpdatesApplyStringNameTypeAndAnyConfig) {
  struct Case {
    const char* params;
    // Unlike a create, an update stores config as re-serialized JSON: {"z":1,"a":2} becomes
    // {"a":2,"z":1}, and an explicit null is stored as the text null.
    Rows stored;  // name, type, config
  } const cases[] = {
      {"{}", {{"Old", "text", R"({"k":1})"}}},
      {R"({"position":9,"other":"x"})", {{"Old", "text", R"({"k":1})"}}},
      {R"({"name":5,"type":false})", {{"Old", "text", R"({"k":1})"}}},
      {R"({"config":null})", {{"Old", "text", "null"}}},
      {R"({"config":{"z":1,"a":2},"type":"number","name":"New"})", {{"New", "number", R"({"a":2,"z":1})"}}},
      {R"(["name","New"])", {{"Old", "text", R"({"k":1})"}}},
  };
  TestApp app;
  for (const auto& c : cases) {
    // Puts p1 back to its starting values, so no case depends on the one before.
    cache_database(app, "d1", Json::array({{{"id", "p1"}, {"name", "Old"}, {"type", "text"}, {"config", {{"k", 1}}}}}));
    const Json answered = Json::parse(answer_text(
        app.invoke("update_property_locally", {{"database_id", "d1"}, {"property_id", "p1"}, {"params", c.params}})));
    const Rows stored = app.query("SELECT name, type, config FROM database_properties");
    EXPECT_EQ(stored, c.stored) << c.params;
    EXPECT_EQ(answered["name"], stored[0][0]) << c.params;
    EXPECT_EQ(answered["config"], Json::parse(stored[0][2])) << c.params;
    // The payload holds the params in full, including members the local record ignores:
    // {"position":9,"other":"x"} leaves the three columns alone but is queued with both.
    EXPECT_EQ(queue(app).back(),
              (std::vector<std::string>{
                  "updateProperty", "property", "p1",
                  R"({"database_id":"d1","params":)" + Json::parse(c.params).dump() + R"(,"property_id":"p1"})"}))
        << c.params;
  }
}

// A view's type stays as cached: params with "type":"kanban" still leave "table" in the record,
// though the queue entry carries the member.
TEST(DatabaseEdits, ViewUpdatesSetUpdatedAtAndNeverTheType) {
  struct Case {
    const char* params;
    Rows stored;  // name, type, config
  } const cases[] = {
      {"{}", {{"Old", "table", "{}"}}},
      {R"({"type":"kanban","name":"New"})", {{"New", "table", "{}"}}},
      {R"({"config":[1,{"b":0,"a":1}],"name":3})", {{"Old", "table", R"([1,{"a":1,"b":0}])"}}},
  };
  TestApp app;
  for (const auto& c : cases) {
    // The view has no config here, which is stored as {}. The updated_at of "old" is a marker that
    // a real time can be told from.
    cache_database(app, "d1", Json::array(),
                   Json::array({{{"id", "v1"}, {"name", "Old"}, {"type", "table"}, {"updated_at", "old"}}}));
    const Json answered = Json::parse(answer_text(
        app.invoke("update_view_locally", {{"database_id", "d1"}, {"view_id", "v1"}, {"params", c.params}})));
    EXPECT_EQ(app.query("SELECT name, type, config FROM database_views"), c.stored) << c.params;
    // Holds for the empty params {} too: an update that changes no other column still moves the
    // time.
    EXPECT_NE(answered["updated_at"], "old");
    EXPECT_EQ(app.query("SELECT updated_at FROM database_views")[0][0], answered["updated_at"]);
    // Index 3 is the payload column of queue().
    EXPECT_EQ(queue(app).back()[3],
              R"({"database_id":"d1","params":)" + Json::parse(c.params).dump() + R"(,"view_id":"v1"})");
  }
}

// The two kinds of failure differ in what they leave behind. Params that do not parse stop the
// command before it queues, but a missing record is noticed only after the entry is in, so an
// error does not imply an unchanged queue.
TEST(DatabaseEdits, UpdateFailures) {
  TestApp app;
  cache_database(app, "d1");
  // Params that are not JSON: nothing written, nothing queued.
  EXPECT_NE(error_of(app.invoke("update_property_locally",
                                {{"database_id", "d1"}, {"property_id", "p"}, {"params", "{name"}}))
                .find("parse error"),
            std::string::npos);
  EXPECT_NE(error_of(app.invoke("update_view_locally", {{"database_id", "d1"}, {"view_id", "v"}, {"params", ""}}))
                .find("parse error"),
            std::string::npos);
  // 1e999 is well-formed JSON but too large for a double, so the parse still fails.
  EXPECT_FALSE(
      app.invoke("update_view_locally", {{"database_id", "d1"}, {"view_id", "v"}, {"params", R"({"config":1e999})"}}));
  // Has to come before the updates of "ghost", which do add entries.
  EXPECT_TRUE(queue(app).empty());

  // Not cached: the entry is queued, then the read back fails.
  EXPECT_EQ(error_of(app.invoke("update_property_locally",
                                {{"database_id", "d1"}, {"property_id", "ghost"}, {"params", R"({"name":"x"})"}})),
            "Query returned no rows");
  EXPECT_EQ(
      error_of(app.invoke("update_view_locally", {{"database_id", "d1"}, {"view_id", "ghost"}, {"params", "{}"}})),
      "Query returned no rows");
  EXPECT_EQ(queue(app),
            (Rows{{"updateProperty", "property", "ghost",
                   R"({"database_id":"d1","params":{"name":"x"},"property_id":"ghost"})"},
                  {"updateView", "view", "ghost", R"({"database_id":"d1","params":{},"view_id":"ghost"})"}}));
}

// Deleting an id that is not cached succeeds with a null answer and is queued just like a real
// delete.
TEST(DatabaseEdits, DeletesQueueWhetherOrNotCached) {
  TestApp app;
  cache_database(app, "d1", Json::array({{{"id", "p1"}}}), Json::array({{{"id", "v1"}}}));
  ASSERT_TRUE(
      app.invoke("cache_database_rows", {{"database_id", "d1"}, {"rows", R"([{"id":"r","cells":{"p1":"x"}}])"}}));
  for (const char* id : {"p1", "ghost"}) {
    const Answer answer = app.invoke("delete_property_locally", {{"database_id", "d1"}, {"property_id", id}});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->is_null());
  }
  for (const char* id : {"v1", "ghost"}) {
    const Answer answer = app.invoke("delete_view_locally", {{"database_id", "d1"}, {"view_id", id}});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->is_null());
  }
  EXPECT_TRUE(app.query("SELECT 1 FROM database_properties UNION ALL SELECT 1 FROM database_views").empty());
  // Deleting property p1 leaves the cell stored under its id in the row.
  EXPECT_EQ(app.query("SELECT cells FROM database_rows"), (Rows{{R"({"p1":"x"})"}}));
  // The deleted id is held by the entity_id column, so the payload needs only the database.
  EXPECT_EQ(queue(app), (Rows{{"deleteProperty", "property", "p1", R"({"database_id":"d1"})"},
                              {"deleteProperty", "property", "ghost", R"({"database_id":"d1"})"},
                              {"deleteView", "view", "v1", R"({"database_id":"d1"})"},
                              {"deleteView", "view", "ghost", R"({"database_id":"d1"})"}}));
}

}  // namespace
}  // namespace ombry
