// Row cache and local row edits: clean and dirty rows, merges, positions and queue entries on a
// real database file.
#include <gtest/gtest.h>

#include <regex>

#include "test_support.h"

namespace ombry {
namespace {

using testing::answer_text;
using testing::error_of;
using testing::TestApp;
using Rows = std::vector<std::vector<std::string>>;

// Checks how cached row lists and local row edits share one table, and what each edit adds to
// sync_queue. Rows cached from a list are clean (dirty = 0) and are replaced by the next caching
// of that database, while locally created or updated rows are dirty and survive until a list names
// them or a delete removes them. The database has to be cached before its rows because of the
// foreign key. Loops that share one app cache the row again on each pass to reset it, and read the
// newest queue entry, as the queue is not cleared.
void cache_database(TestApp& app, const std::string& id) {
  const Json database = {{"id", id},          {"workspace_id", "w"}, {"page_id", "p"},
                         {"created_by", "u"}, {"created_at", "c"},   {"updated_at", "u"}};
  ASSERT_TRUE(app.invoke("cache_database", {{"database", database.dump()}}));
}

// Takes the list as text, so that tests can also send lists that are malformed or not arrays.
Answer cache_rows(TestApp& app, const std::string& database_id, const std::string& rows) {
  return app.invoke("cache_database_rows", {{"database_id", database_id}, {"rows", rows}});
}

// The cells are raw text and need not be JSON. The fixed created_by "u1" is what the answer
// pattern further down expects.
Answer create_row(TestApp& app, const std::string& row_id, const std::string& database_id, const std::string& cells) {
  return app.invoke("create_row_locally",
                    {{"row_id", row_id}, {"database_id", database_id}, {"cells", cells}, {"created_by", "u1"}});
}

// Also reads retries and last_error, which start at 0 and NULL for a new entry; a database NULL
// shows up as the text "NULL".
Rows queue(TestApp& app) {
  return app.query(
      "SELECT operation, entity_type, entity_id, payload, retries, last_error FROM sync_queue ORDER BY id");
}

// Caching a list replaces the clean rows of that database: "a" is clean and not listed, so it
// goes, while "dirty-kept" is just as absent from the list but stays because it holds a local
// change.
TEST(DatabaseRows, CachingReplacesCleanRowsAndKeepsUnlistedDirtyOnes) {
  TestApp app;
  cache_database(app, "d1");
  cache_database(app, "d2");
  ASSERT_TRUE(cache_rows(app, "d1", R"([{"id":"a","position":1},{"id":"b","position":2}])"));
  ASSERT_TRUE(cache_rows(app, "d2", R"([{"id":"moved","position":5}])"));
  ASSERT_TRUE(create_row(app, "dirty-kept", "d1", "{}"));
  ASSERT_TRUE(create_row(app, "dirty-listed", "d1", R"({"local":1})"));

  // A listed row overwrites a local change and is stored clean under the argument's database,
  // whatever its own database_id or the database it was cached under.
  ASSERT_TRUE(cache_rows(app, "d1",
                         R"([{"id":"b","position":2,"database_id":"d2"},)"
                         R"({"id":"dirty-listed","cells":{"server":2}},{"id":"moved"}])"));
  // Reads the whole table rather than one database, which shows that "moved" left d2 instead of
  // being copied.
  EXPECT_EQ(app.query("SELECT id, database_id, dirty, cells FROM database_rows ORDER BY id"),
            (Rows{{"b", "d1", "0", "{}"},
                  {"dirty-kept", "d1", "1", "{}"},
                  {"dirty-listed", "d1", "0", R"({"server":2})"},
                  {"moved", "d1", "0", "{}"}}));

  // An empty list removes every clean row and keeps the dirty ones.
  ASSERT_TRUE(cache_rows(app, "d1", "[]"));
  EXPECT_EQ(app.query("SELECT id FROM database_rows"), (Rows{{"dirty-kept"}}));
}

// A member of the wrong kind reads like a missing one: position "3" gives 0.0 and created_by 5
// gives an empty string. Cells differ, as an explicit null is kept and only missing cells become
// {}. An element that is not an object still yields a row, with an empty id.
TEST(DatabaseRows, CachedRowsReadBackByKind) {
  struct Case {
    const char* element;
    const char* expected;
  } const cases[] = {
      {R"({"id":"r","position":3,"created_by":"u","created_at":"c","updated_at":"t","cells":{"b":1,"a":[{"z":0,"y":1}]}})",
       R"({"cells":{"a":[{"y":1,"z":0}],"b":1},"created_at":"c","created_by":"u","database_id":"d1","id":"r","position":3.0,"updated_at":"t"})"},
      {R"({"id":"r"})",
       R"({"cells":{},"created_at":"","created_by":"","database_id":"d1","id":"r","position":0.0,"updated_at":""})"},
      {R"({"id":"r","cells":null,"position":"3"})",
       R"({"cells":null,"created_at":"","created_by":"","database_id":"d1","id":"r","position":0.0,"updated_at":""})"},
      {R"({"id":"r","position":2.25,"created_by":5})",
       R"({"cells":{},"created_at":"","created_by":"","database_id":"d1","id":"r","position":2.25,"updated_at":""})"},
      {R"("not an object")",
       R"({"cells":{},"created_at":"","created_by":"","database_id":"d1","id":"","position":0.0,"updated_at":""})"},
  };
  TestApp app;
  cache_database(app, "d1");
  for (const auto& c : cases) {
    // The row cached by the pass before is clean, so this call replaces it and the answer holds
    // one row.
    ASSERT_TRUE(cache_rows(app, "d1", std::string("[") + c.element + "]")) << c.element;
    EXPECT_EQ(answer_text(app.invoke("get_cached_database_rows", {{"database_id", "d1"}})),
              std::string("[") + c.expected + "]")
        << c.element;
  }
  // Stored cells that are not JSON read back as {}; rows come in ascending position.
  ASSERT_TRUE(cache_rows(app, "d1", R"([{"id":"late","position":9},{"id":"early","position":-1}])"));
  // Written straight to the table, because cells in a list that parses are valid JSON and caching
  // cannot produce this state.
  ASSERT_TRUE(app.connection().execute_batch("UPDATE database_rows SET cells = '{oops' WHERE id = 'late'"));
  const Json rows = Json::parse(answer_text(app.invoke("get_cached_database_rows", {{"database_id", "d1"}})));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["id"], "early");
  EXPECT_EQ(rows[1]["cells"], Json::object());
}

// A list that cannot be read, or whose rows cannot be inserted, must leave the rows already cached
// in place.
TEST(DatabaseRows, CacheFailures) {
  TestApp app;
  cache_database(app, "d1");
  ASSERT_TRUE(cache_rows(app, "d1", R"([{"id":"keep"}])"));
  for (const char* rows : {"{}", "5", "[", ""}) {
    EXPECT_FALSE(cache_rows(app, "d1", rows)) << rows;
  }
  // "keep" is clean and would be removed by a successful caching, so its presence shows that the
  // list is rejected before anything is deleted.
  EXPECT_EQ(app.query("SELECT id FROM database_rows"), (Rows{{"keep"}}));

  EXPECT_EQ(error_of(cache_rows(app, "uncached", R"([{"id":"x"}])")), "FOREIGN KEY constraint failed");
  // With no rows to insert the foreign key is never tested, so an empty list succeeds even for an
  // unknown database.
  EXPECT_TRUE(cache_rows(app, "uncached", "[]"));
  EXPECT_EQ(answer_text(app.invoke("get_cached_database_rows", {{"database_id", "uncached"}})), "[]");
  EXPECT_EQ(app.query("SELECT id FROM database_rows"), (Rows{{"keep"}}));
}

// The next position is the largest one in the database plus 1, or 1.0 when it has no rows.
TEST(DatabaseRows, CreatedRowsTakeTheNextPosition) {
  struct Case {
    const char* cached;     // rows cached first
    double dirty_position;  // a local row moved here first, or 0 for none
    const char* expected;
  } const cases[] = {
      {"[]", 0, "1.0"},
      {R"([{"id":"a","position":1},{"id":"b","position":10.5}])", 0, "11.5"},
      {R"([{"id":"a","position":-4}])", 0, "-3.0"},  // the largest position, not 0, plus 1
      {R"([{"id":"a","position":1}])", 20, "21.0"},  // dirty rows count too
  };
  for (const auto& c : cases) {
    // A fresh app for each case, since a dirty row would survive the next caching and raise the
    // following positions.
    TestApp app;
    cache_database(app, "d1");
    ASSERT_TRUE(cache_rows(app, "d1", c.cached));
    // A create takes no position, so the row is created first and then moved. With a cached row at
    // 1 it starts at 2, moves to 20, and the next create gets 21.0.
    if (c.dirty_position != 0) {
      ASSERT_TRUE(create_row(app, "local", "d1", "{}"));
      ASSERT_TRUE(
          app.invoke("update_row_locally",
                     {{"database_id", "d1"}, {"row_id", "local"}, {"cells", "{}"}, {"position", c.dirty_position}}));
    }
    const Json row = Json::parse(answer_text(create_row(app, "new", "d1", "{}")));
    EXPECT_EQ(row["position"].dump(), c.expected) << c.cached;
  }
}

// The table keeps the cells text as given, even "not json", while the answer and the queue carry
// the parsed value, with {} for text that does not parse. The text null does parse, so it stays
// null and does not become {}.
TEST(DatabaseRows, CreateStoresCellsAsReceivedAndQueuesParsedCells) {
  TestApp app;
  cache_database(app, "d1");
  struct Case {
    const char* cells;
    const char* answered;  // cells of the answered record
    const char* queued;    // payload
  } const cases[] = {
      {R"({"b": 1, "a": 2})", R"({"a":2,"b":1})", R"({"cells":{"a":2,"b":1},"database_id":"d1"})"},
      {"not json", "{}", R"({"cells":{},"database_id":"d1"})"},
      {"null", "null", R"({"cells":null,"database_id":"d1"})"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "r" + std::to_string(++n);
    const std::string text = answer_text(create_row(app, id, "d1", c.cells));
    // Group 1 is the cells, 2 is created_at and 4 is updated_at; group 3 is only the optional
    // fraction of the first time.
    static const std::regex shape(
        R"re(\{"cells":(.*),"created_at":"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?\+00:00)","created_by":"u1",)re"
        R"re("database_id":"d1","id":"r\d","position":\d+\.0,"updated_at":"(.*)"\})re");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, shape)) << text;
    EXPECT_EQ(match[1].str(), c.answered) << c.cells;
    // A new row has the same created and updated time.
    EXPECT_EQ(match[2].str(), match[4].str());
    EXPECT_EQ(app.query("SELECT cells, dirty FROM database_rows WHERE id = '" + id + "'"), (Rows{{c.cells, "1"}}));
    EXPECT_EQ(queue(app).back(), (std::vector<std::string>{"createRow", "row", id, c.queued, "0", "NULL"}));
  }
}

// The id r1 is still free after the foreign key failure, so the second create succeeds and
// accounts for the only queue entry.
TEST(DatabaseRows, CreateFailuresQueueNothing) {
  TestApp app;
  cache_database(app, "d1");
  EXPECT_EQ(error_of(create_row(app, "r1", "uncached", "{}")), "FOREIGN KEY constraint failed");
  ASSERT_TRUE(create_row(app, "r1", "d1", "{}"));
  EXPECT_EQ(error_of(create_row(app, "r1", "d1", "{}")), "UNIQUE constraint failed: database_rows.id");
  EXPECT_EQ(queue(app).size(), 1u);
}

// Only top-level keys merge: with b stored as {"x":1}, an update of b to {"y":2} drops x. If
// either side is valid JSON but not an object, the stored value stays. Stored text that does not
// parse counts as {}, so "{broken" plus {"a":1} gives {"a":1}.
TEST(DatabaseRows, UpdateMergesTopLevelKeysAndQueuesTheArgument) {
  struct Case {
    const char* stored;
    const char* cells;
    const char* merged;
    // The queue gets the argument alone, not the merged cells, and {} when the argument is not
    // JSON.
    const char* queued_cells;
  } const cases[] = {
      {R"({"a":1,"b":{"x":1}})", R"({"b":{"y":2},"c":null})", R"({"a":1,"b":{"y":2},"c":null})",
       R"({"b":{"y":2},"c":null})"},
      {"null", R"({"a":1})", "null", R"({"a":1})"},
      {R"({"a":1})", "not json", R"({"a":1})", "{}"},
      {R"({"a":1})", "[1,2]", R"({"a":1})", "[1,2]"},
      {"[1]", R"({"a":1})", "[1]", R"({"a":1})"},
      {"{broken", R"({"a":1})", R"({"a":1})", R"({"a":1})"},
      {R"({ "z":1,"a":0 })", "{}", R"({"a":0,"z":1})", "{}"},
  };
  TestApp app;
  cache_database(app, "d1");
  for (const auto& c : cases) {
    // Resets the row to clean with a known position and time before the case's cells are written
    // over it.
    ASSERT_TRUE(cache_rows(app, "d1", R"([{"id":"r","position":4,"updated_at":"old"}])"));
    // The cells go into the SQL text unescaped, so a case must not contain a single quote.
    ASSERT_TRUE(app.connection().execute_batch(
        ("UPDATE database_rows SET cells = '" + std::string(c.stored) + "' WHERE id = 'r'").c_str()));
    const Json row = Json::parse(
        answer_text(app.invoke("update_row_locally", {{"database_id", "d1"}, {"row_id", "r"}, {"cells", c.cells}})));
    EXPECT_EQ(row["cells"].dump(), c.merged) << c.stored << " + " << c.cells;
    EXPECT_EQ(row["position"].dump(), "4.0");
    EXPECT_NE(row["updated_at"], "old");
    // The merged cells are written back as sorted, compact JSON even when the update adds nothing:
    // { "z":1,"a":0 } plus {} is stored as {"a":0,"z":1}.
    EXPECT_EQ(app.query("SELECT cells, dirty FROM database_rows"), (Rows{{c.merged, "1"}}));
    EXPECT_EQ(queue(app).back()[3], std::string(R"({"cells":)") + c.queued_cells + R"(,"database_id":"d1"})");
  }
}

// A null position counts as not given: the row keeps 4.0 and the payload has no position member. A
// given one is stored and queued as a decimal, so 2 becomes 2.0.
TEST(DatabaseRows, UpdatePositionOnlyWhenGiven) {
  struct Case {
    Json position;  // absent when discarded
    const char* stored;
    const char* payload;
  } const cases[] = {
      {Json(Json::value_t::discarded), "4.0", R"({"cells":{},"database_id":"d1"})"},
      {nullptr, "4.0", R"({"cells":{},"database_id":"d1"})"},
      {2, "2.0", R"({"cells":{},"database_id":"d1","position":2.0})"},
      {0.5, "0.5", R"({"cells":{},"database_id":"d1","position":0.5})"},
  };
  TestApp app;
  cache_database(app, "d1");
  for (const auto& c : cases) {
    ASSERT_TRUE(cache_rows(app, "d1", R"([{"id":"r","position":4}])"));
    Json args = {{"database_id", "d1"}, {"row_id", "r"}, {"cells", "{}"}};
    // A discarded value only marks the case where the key is left out, which differs from sending
    // it as null.
    if (!c.position.is_discarded()) args["position"] = c.position;
    const Json row = Json::parse(answer_text(app.invoke("update_row_locally", args)));
    EXPECT_EQ(row["position"].dump(), c.stored) << c.payload;
    EXPECT_EQ(queue(app).back()[3], c.payload);
  }
  // A string is refused here, while in a cached list position "3" is quietly read as 0.0.
  EXPECT_FALSE(
      app.invoke("update_row_locally", {{"database_id", "d1"}, {"row_id", "r"}, {"cells", "{}"}, {"position", "2"}}));
}

// The base is sent as text and queued, parsed, only when it is an object. Any other text is
// dropped without failing the command.
TEST(DatabaseRows, AnObjectBaseRidesAlongInTheQueueEntryAndNothingElseDoes) {
  struct Case {
    const char* base;         // nullptr: not given
    // Ends with a comma so that it fits in front of the next member; "base" sorts before both
    // "cells" and "database_id".
    const char* queued_base;  // the member as queued, or empty
  } const cases[] = {
      {nullptr, ""},
      {R"({"made_at":"2026-01-01T00:00:00.000Z","cells":{"a":null}})",
       R"("base":{"cells":{"a":null},"made_at":"2026-01-01T00:00:00.000Z"},)"},
      {R"([1])", ""},
      {"not json", ""},
      {R"("text")", ""},
  };
  TestApp app;
  cache_database(app, "d1");
  for (const auto& c : cases) {
    // Brings back the row that the pass before deleted.
    ASSERT_TRUE(cache_rows(app, "d1", R"([{"id":"r","position":1,"cells":{"a":0}}])"));
    Json update = {{"database_id", "d1"}, {"row_id", "r"}, {"cells", R"({"a":1})"}};
    Json remove = {{"database_id", "d1"}, {"row_id", "r"}};
    if (c.base) update["base"] = remove["base"] = c.base;
    ASSERT_TRUE(app.invoke("update_row_locally", update)) << c.base;
    EXPECT_EQ(queue(app).back()[3], std::string("{") + c.queued_base + R"("cells":{"a":1},"database_id":"d1"})");
    // The local row takes the change alone, never the base.
    EXPECT_EQ(app.query("SELECT cells FROM database_rows"), (Rows{{R"({"a":1})"}}));
    // Comes last because it removes the row whose cells were just checked.
    ASSERT_TRUE(app.invoke("delete_row_locally", remove));
    EXPECT_EQ(queue(app).back()[3], std::string("{") + c.queued_base + R"("database_id":"d1"})");
  }
}

// An update of an uncached row reports an error but its queue entry stays, and no row is created
// for it. A delete of such a row simply succeeds.
TEST(DatabaseRows, EditsOfUncachedRowsStillQueue) {
  TestApp app;
  cache_database(app, "d1");
  EXPECT_EQ(
      error_of(app.invoke("update_row_locally", {{"database_id", "d1"}, {"row_id", "ghost"}, {"cells", R"({"a":1})"}})),
      "Query returned no rows");
  EXPECT_TRUE(app.query("SELECT 1 FROM database_rows").empty());

  ASSERT_TRUE(create_row(app, "real", "d1", "{}"));
  for (const char* id : {"ghost", "real"}) {
    const Answer answer = app.invoke("delete_row_locally", {{"database_id", "d1"}, {"row_id", id}});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->is_null());
  }
  EXPECT_TRUE(app.query("SELECT 1 FROM database_rows").empty());
  // Entries are not folded together: "real" keeps its createRow entry although the row is deleted
  // later.
  EXPECT_EQ(queue(app), (Rows{{"updateRow", "row", "ghost", R"({"cells":{"a":1},"database_id":"d1"})", "0", "NULL"},
                              {"createRow", "row", "real", R"({"cells":{},"database_id":"d1"})", "0", "NULL"},
                              {"deleteRow", "row", "ghost", R"({"database_id":"d1"})", "0", "NULL"},
                              {"deleteRow", "row", "real", R"({"database_id":"d1"})", "0", "NULL"}}));
}

}  // namespace
}  // namespace ombry
