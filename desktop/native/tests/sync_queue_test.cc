// Sync queue commands through the dispatcher, and both compactions over one table of queues.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync_engine/engine_queue.h"
#include "test_support.h"

namespace ombry {
namespace {

using testing::TestApp;
using Rows = std::vector<std::vector<std::string>>;

std::int64_t enqueue(TestApp& app, const std::string& operation, const std::string& type, const std::string& id,
                     const std::string& payload = "{}") {
  const Answer answer = app.invoke(
      "enqueue_sync_entry", {{"operation", operation}, {"entity_type", type}, {"entity_id", id}, {"payload", payload}});
  EXPECT_TRUE(answer.has_value()) << answer.error();
  return answer.value_or(Json(-1)).get<std::int64_t>();
}

Json entries(TestApp& app) {
  const Answer answer = app.invoke("get_sync_queue_entries");
  EXPECT_TRUE(answer.has_value()) << answer.error();
  return Json::parse(answer.value_or(Json("null")).get<std::string>());
}

TEST(SyncQueue, EmptyQueue) {
  TestApp app;
  EXPECT_EQ(app.invoke("get_sync_queue_entries").value(), "[]");
  EXPECT_EQ(app.invoke("get_sync_queue_count").value(), 0);
  EXPECT_EQ(app.invoke("compact_sync_queue").value(), 0);
}

TEST(SyncQueue, StoresAndListsEntriesAsGiven) {
  TestApp app;
  const auto first = enqueue(app, "updatePage", "page", "p1", R"({"title":"A \"q\"\n","x":[1,2]})");
  const auto second = enqueue(app, "noSuchOperation", "Whatever", "é-ü", "not json {");
  const auto third = enqueue(app, "updateRow", "row", "r1", "\x01\t\\");
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_EQ(app.invoke("get_sync_queue_count").value(), 3);

  const std::string text = app.invoke("get_sync_queue_entries").value().get<std::string>();
  const Json list = Json::parse(text);
  ASSERT_EQ(list.size(), 3u);
  // Payload kept as a string holding the stored text.
  const std::string created_at = list[0]["created_at"].get<std::string>();
  EXPECT_EQ(created_at.size(), 19u) << created_at;
  EXPECT_EQ(list[0], (Json{{"created_at", created_at},
                           {"entity_id", "p1"},
                           {"entity_type", "page"},
                           {"id", first},
                           {"last_error", nullptr},
                           {"operation", "updatePage"},
                           {"payload", R"({"title":"A \"q\"\n","x":[1,2]})"},
                           {"retries", 0}}));
  EXPECT_EQ(list[1]["operation"], "noSuchOperation");
  EXPECT_EQ(list[1]["entity_type"], "Whatever");
  EXPECT_EQ(list[1]["entity_id"], "é-ü");
  EXPECT_EQ(list[1]["payload"], "not json {");
  EXPECT_EQ(list[2]["payload"], "\x01\t\\");
  // Compact, keys in ascending byte order.
  EXPECT_EQ(text, list.dump());
  // Entries of one second keep the order they were stored in.
  EXPECT_EQ(list[0]["id"], first);
  EXPECT_EQ(list[1]["id"], second);
  EXPECT_EQ(list[2]["id"], third);
}

// The listing writes its text itself; it must match the JSON library's output byte for byte,
// invalid UTF-8 (replaced) included.
TEST(SyncQueue, ListingEscapesLikeTheJsonLibrary) {
  TestApp app;
  const std::vector<std::string> payloads = {"plain",
                                             "\"quoted\" \\ /",
                                             std::string("nul\0and\x01\x1f\x7f", 10),
                                             "\b\f\n\r\t",
                                             "é 日本 😀",
                                             "\xC3",
                                             "a\xFF"
                                             "b",
                                             "\xC0\xAF",
                                             "\xE0\x80\xAF",
                                             "\xED\xA0\x80",
                                             "\xF4\x90\x80\x80",
                                             "\xF0\x9F\x98",
                                             "ok \xE2\x82\xAC end"};
  for (const auto& payload : payloads) enqueue(app, "op", "page", payload, payload);
  const std::string text = app.invoke("get_sync_queue_entries").value().get<std::string>();
  for (const auto& payload : payloads) {
    const std::string expected = Json(payload).dump(-1, ' ', false, Json::error_handler_t::replace);
    EXPECT_NE(text.find("\"payload\":" + expected + ",\"retries\""), std::string::npos) << expected;
    EXPECT_NE(text.find("\"entity_id\":" + expected + ",\"entity_type\""), std::string::npos) << expected;
  }
  EXPECT_EQ(Json::parse(text).size(), payloads.size());
}

TEST(SyncQueue, OrderFollowsCreatedAtThenId) {
  TestApp app;
  const auto late = enqueue(app, "updatePage", "page", "late");
  const auto early = enqueue(app, "updatePage", "page", "early");
  const auto same = enqueue(app, "updatePage", "page", "same");
  app.connection().execute_batch(
      ("UPDATE sync_queue SET created_at = '2030-01-01 00:00:00' WHERE id = " + std::to_string(late) +
       "; UPDATE sync_queue SET created_at = '2020-01-01 00:00:00' WHERE id IN (" + std::to_string(early) + "," +
       std::to_string(same) + ")")
          .c_str());
  const Json list = entries(app);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["entity_id"], "early");
  EXPECT_EQ(list[1]["entity_id"], "same");
  EXPECT_EQ(list[2]["entity_id"], "late");
}

TEST(SyncQueue, FailedReplaysAndDeletes) {
  TestApp app;
  const auto id = enqueue(app, "updatePage", "page", "p1");
  const auto other = enqueue(app, "updatePage", "page", "p2");
  EXPECT_EQ(app.invoke("mark_sync_entry_failed", {{"entry_id", id}, {"error", "first"}}).value(), nullptr);
  EXPECT_EQ(app.invoke("mark_sync_entry_failed", {{"entry_id", id}, {"error", "second"}}).value(), nullptr);
  EXPECT_EQ(app.invoke("mark_sync_entry_failed", {{"entry_id", 999}, {"error", "x"}}).value(), nullptr);
  Json list = entries(app);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["retries"], 2);
  EXPECT_EQ(list[0]["last_error"], "second");
  EXPECT_EQ(list[1]["retries"], 0);

  EXPECT_EQ(app.invoke("delete_sync_queue_entry", {{"entry_id", other}}).value(), nullptr);
  EXPECT_EQ(app.invoke("delete_sync_queue_entry", {{"entry_id", other}}).value(), nullptr);
  // Ids are never reused, even after the highest one was deleted.
  EXPECT_GT(enqueue(app, "updatePage", "page", "p3"), other);
  EXPECT_EQ(app.invoke("get_sync_queue_count").value(), 2);
  EXPECT_FALSE(app.invoke("delete_sync_queue_entry", {{"entry_id", "1"}}).has_value());
}

TEST(SyncQueue, ClearDirtyFlagMatchesTypeExactly) {
  TestApp app;
  app.connection().execute_batch(
      "INSERT INTO pages (id, workspace_id, created_by, created_at, updated_at, dirty) "
      "VALUES ('x', 'w', 'u', 't', 't', 1);"
      "INSERT INTO databases (id, workspace_id, page_id, created_by, created_at, updated_at) "
      "VALUES ('d', 'w', 'p', 'u', 't', 't');"
      "INSERT INTO database_rows (id, database_id, created_by, created_at, updated_at, dirty) "
      "VALUES ('x', 'd', 'u', 't', 't', 1);");
  const auto dirty = [&] {
    return app.query(
        "SELECT (SELECT dirty FROM pages WHERE id = 'x') || (SELECT dirty FROM database_rows "
        "WHERE id = 'x')")[0][0];
  };
  struct Case {
    const char* type;
    const char* id;
    const char* after;  // page dirty, row dirty
  } const cases[] = {
      {"Page", "x", "11"},    {"page ", "x", "11"}, {"ROW", "x", "11"}, {"view", "x", "11"},
      {"page", "nope", "11"}, {"page", "x", "01"},  {"row", "x", "00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app.invoke("clear_dirty_flag", {{"entity_type", c.type}, {"entity_id", c.id}}).value(), nullptr)
        << c.type;
    EXPECT_EQ(dirty(), c.after) << c.type << " " << c.id;
  }
}

// The two compactions agree on which entries go; the command also counts them.
TEST(SyncQueue, CompactionRemovesRecordsCreatedAndDeletedOffline) {
  struct Entry {
    const char* operation;
    const char* type;
    const char* id;
  };
  struct Case {
    const char* name;
    std::vector<Entry> queue;
    std::int64_t deleted;
    std::vector<std::string> remaining;  // entity ids left, in order
  } const cases[] = {
      {"row created, edited, deleted; page edit stays",
       {{"createRow", "row", "r1"},
        {"updateRow", "row", "r1"},
        {"deleteRow", "row", "r1"},
        {"updatePage", "page", "p1"}},
       3,
       {"p1"}},
      {"same id, different types", {{"createPage", "page", "x"}, {"deleteRow", "row", "x"}}, 0, {"x", "x"}},
      {"two creates, one delete",
       {{"createView", "view", "v1"}, {"createView", "view", "v1"}, {"deleteView", "view", "v1"}},
       3,
       {}},
      {"favourites never pair",
       {{"addFavorite", "favorite", "f1"}, {"removeFavorite", "favorite", "f1"}},
       0,
       {"f1", "f1"}},
      {"LIKE ignores ASCII case",
       {{"CREATEPAGE", "page", "p2"}, {"deletepage", "page", "p2"}, {"createPage", "page", "p3"}},
       2,
       {"p3"}},
      {"two pairs",
       {{"createPage", "page", "a"},
        {"deletePage", "page", "a"},
        {"createProperty", "property", "b"},
        {"deleteProperty", "property", "b"}},
       4,
       {}},
  };
  for (const bool engine : {false, true}) {
    for (const auto& c : cases) {
      TestApp app;
      app.connection().execute_batch(
          "INSERT INTO databases (id, workspace_id, page_id, created_by, created_at, updated_at) "
          "VALUES ('d', 'w', 'p', 'u', 't', 't');"
          "INSERT INTO database_rows (id, database_id, created_by, created_at, updated_at) "
          "VALUES ('r1', 'd', 'u', 't', 't'), ('x', 'd', 'u', 't', 't');"
          "INSERT INTO pages (id, workspace_id, created_by, created_at, updated_at) "
          "VALUES ('a', 'w', 'u', 't', 't'), ('x', 'w', 'u', 't', 't'), ('p1', 'w', 'u', 't', 't');");
      for (const auto& e : c.queue) enqueue(app, e.operation, e.type, e.id);
      if (engine) {
        sync_engine::compact_queue_in_engine(app.pool());
      } else {
        EXPECT_EQ(app.invoke("compact_sync_queue").value(), c.deleted) << c.name;
      }
      std::vector<std::string> remaining;
      for (const auto& row : app.query("SELECT entity_id FROM sync_queue ORDER BY id")) {
        remaining.push_back(row[0]);
      }
      EXPECT_EQ(remaining, c.remaining) << c.name << (engine ? " (engine)" : "");
      // Local records of compacted pairs go; others stay.
      const auto rows = app.query("SELECT id FROM database_rows ORDER BY id");
      const auto pages = app.query("SELECT id FROM pages ORDER BY id");
      const bool row_compacted = c.deleted == 3 && std::string(c.queue[0].type) == "row";
      EXPECT_EQ(rows.size(), row_compacted ? 1u : 2u) << c.name;
      EXPECT_EQ(pages.size(), std::string(c.name) == "two pairs" ? 2u : 3u) << c.name;
    }
  }
}

// A queue delete that fails stops the command with its message, while the engine goes on; a
// local delete that fails stops neither.
TEST(SyncQueue, CompactionFailures) {
  for (const bool engine : {false, true}) {
    TestApp app;
    app.connection().execute_batch(
        "INSERT INTO pages (id, workspace_id, created_by, created_at, updated_at) "
        "VALUES ('a', 'w', 'u', 't', 't'), ('b', 'w', 'u', 't', 't'), ('c', 'w', 'u', 't', 't');"
        "CREATE TRIGGER keep_b BEFORE DELETE ON sync_queue WHEN old.entity_id = 'b' "
        "BEGIN SELECT RAISE(ABORT, 'b is kept'); END;"
        "CREATE TRIGGER keep_pages BEFORE DELETE ON pages BEGIN SELECT RAISE(ABORT, 'pages are kept'); END;");
    for (const char* id : {"a", "b", "c"}) {
      enqueue(app, "createPage", "page", id);
      enqueue(app, "deletePage", "page", id);
    }
    if (engine) {
      sync_engine::compact_queue_in_engine(app.pool());
      EXPECT_EQ(app.query("SELECT DISTINCT entity_id FROM sync_queue"), (Rows{{"b"}}));
    } else {
      const Answer answer = app.invoke("compact_sync_queue");
      ASSERT_FALSE(answer.has_value());
      EXPECT_EQ(answer.error(), "b is kept");
      // The pairs handled before the failure stay compacted; the failing one stays queued.
      const auto left = app.query("SELECT DISTINCT entity_id FROM sync_queue ORDER BY entity_id");
      EXPECT_EQ(left.front(), (std::vector<std::string>{"b"})) << left.size();
      EXPECT_EQ(app.invoke("get_sync_queue_count").value(), 2 * left.size());
    }
    EXPECT_EQ(app.query("SELECT COUNT(*) FROM pages"), (Rows{{"3"}}));
  }
  // Failed local deletes alone do not fail the command.
  TestApp app;
  app.connection().execute_batch(
      "INSERT INTO databases (id, workspace_id, page_id, created_by, created_at, updated_at) "
      "VALUES ('d', 'w', 'p', 'u', 't', 't');"
      "INSERT INTO database_rows (id, database_id, created_by, created_at, updated_at) "
      "VALUES ('r', 'd', 'u', 't', 't');"
      "CREATE TRIGGER keep_rows BEFORE DELETE ON database_rows BEGIN SELECT RAISE(ABORT, 'kept'); END;");
  enqueue(app, "createRow", "row", "r");
  enqueue(app, "deleteRow", "row", "r");
  EXPECT_EQ(app.invoke("compact_sync_queue").value(), 2);
  EXPECT_EQ(app.query("SELECT COUNT(*) FROM database_rows"), (Rows{{"1"}}));
}

}  // namespace
}  // namespace ombry
