// User, workspace and favourite caches and the offline favourite changes, on a real database file
// behind the command runner; plus a run of the ombry-cmd test host across two starts.
#include <gtest/gtest.h>

#include "test_support.h"

namespace ombry {
namespace {

using testing::answer_json;
using testing::answer_text;
using testing::error_of;
using testing::expect_null;
using testing::TempDir;
using testing::TestApp;
using Rows = std::vector<std::vector<std::string>>;

// A 1 or the text "true" does not grant the right; anything but a JSON true is stored as false.
// The service's created_at is dropped and comes back empty, and missing fields become empty texts.
// Even an array is accepted, as a user with nothing filled in.
TEST(UserCache, OnlyJsonTrueMakesAnAdministrator) {
  TestApp app;
  // Asked before anything is stored: an empty cache is an error, not a null answer.
  EXPECT_EQ(error_of(app.invoke("get_cached_user")), "Query returned no rows");
  struct Case {
    const char* user;
    const char* expected;
  } const cases[] = {
      {R"({"id":"u1","email":"a@b.c","name":"Ann","is_admin":1,"created_at":"2020"})",
       R"({"created_at":"","email":"a@b.c","id":"u1","is_admin":false,"name":"Ann","updated_at":""})"},
      {R"({"id":"u2","email":"x@y.z","name":"Bo","is_admin":true})",
       R"({"created_at":"","email":"x@y.z","id":"u2","is_admin":true,"name":"Bo","updated_at":""})"},
      {R"({"id":"u3","is_admin":"true"})",
       R"({"created_at":"","email":"","id":"u3","is_admin":false,"name":"","updated_at":""})"},
      {R"([true])", R"({"created_at":"","email":"","id":"","is_admin":false,"name":"","updated_at":""})"},
  };
  for (const auto& c : cases) {
    expect_null(app.invoke("cache_user", {{"user", c.user}}));
    EXPECT_EQ(answer_text(app.invoke("get_cached_user")), c.expected) << c.user;
    // The cases share one database, so a count of 1 after the second and later ones shows that the
    // new user replaced the old.
    EXPECT_EQ(app.query("SELECT count(*) FROM local_user"), (Rows{{"1"}})) << "only the last user stays";
  }
  // The last case was the array holding true, which must not count as an administrator in the
  // stored row either.
  EXPECT_EQ(app.query("SELECT is_admin FROM local_user"), (Rows{{"0"}}));
}

// The two failures differ in when they happen. Bad JSON is noticed before the table is touched, so
// u1 stays. A refused insert comes after the old row was deleted, and that deletion is not taken
// back.
TEST(UserCache, FailedStoreLeavesNoUserAndBadJsonLeavesTheOld) {
  TestApp app;
  expect_null(app.invoke("cache_user", {{"user", R"({"id":"u1"})"}}));
  EXPECT_NE(error_of(app.invoke("cache_user", {{"user", "{"}})).find("line 1, column"), std::string::npos);
  EXPECT_EQ(app.query("SELECT id FROM local_user"), (Rows{{"u1"}}));

  // ABORT undoes just the insert that set it off, not the deletion before it. Its text comes back
  // as the command's error.
  app.query("CREATE TRIGGER refuse BEFORE INSERT ON local_user BEGIN SELECT RAISE(ABORT, 'user refused'); END");
  EXPECT_EQ(error_of(app.invoke("cache_user", {{"user", R"({"id":"u2"})"}})), "user refused");
  EXPECT_EQ(error_of(app.invoke("get_cached_user")), "Query returned no rows");
}

// Storing a list updates or adds the workspaces it names; w1, cached earlier and not in the list,
// is still there afterwards. This differs from favourites, where the list replaces everything.
TEST(WorkspaceCache, ListsAddAndReplaceButNeverRemove) {
  TestApp app;
  const Json alpha = {{"id", "w1"},
                      {"name", "alpha"},
                      {"slug", "a"},
                      {"owner_id", "u1"},
                      {"role", "owner"},
                      {"created_at", "2026-01-01"},
                      {"updated_at", "2026-01-02"}};
  // The command takes the workspace as JSON text inside a string argument, hence the dump().
  expect_null(app.invoke("cache_workspace", {{"workspace", alpha.dump()}}));
  EXPECT_EQ(answer_text(app.invoke("get_cached_workspace", {{"workspace_id", "w1"}})),
            R"({"created_at":"2026-01-01","id":"w1","name":"alpha","owner_id":"u1","role":"owner","slug":"a",)"
            R"("updated_at":"2026-01-02"})");
  expect_null(app.invoke("cache_workspaces",
                         {{"workspaces", R"([{"id":"w2","name":"Zeta","role":"member"},{"id":"w3","name":"beta"}])"}}));
  const Json list = answer_json(app.invoke("get_cached_workspaces"));
  // Stops the test before the indexing below if an entry is missing.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["name"], "Zeta");  // byte order puts capitals first
  EXPECT_EQ(list[1]["name"], "alpha");
  EXPECT_EQ(list[2]["name"], "beta");
  EXPECT_EQ(list[2]["slug"], "");
  EXPECT_EQ(error_of(app.invoke("get_cached_workspace", {{"workspace_id", "nope"}})), "Query returned no rows");
  // A single workspace is not taken for a list of one.
  EXPECT_NE(error_of(app.invoke("cache_workspaces", {{"workspaces", alpha.dump()}})).find("expected a sequence"),
            std::string::npos);
}

// The elements are stored one by one without a transaction around the list: w1 stays although the
// command fails, and w3 is not reached.
TEST(WorkspaceCache, ListStopsAtTheFirstFailingElement) {
  TestApp app;
  // Refuses w2 alone, so that there is one element before the failure and one after it.
  app.query(
      "CREATE TRIGGER refuse BEFORE INSERT ON workspaces WHEN NEW.id = 'w2' "
      "BEGIN SELECT RAISE(ABORT, 'workspace refused'); END");
  EXPECT_EQ(error_of(app.invoke("cache_workspaces", {{"workspaces", R"([{"id":"w1"},{"id":"w2"},{"id":"w3"}])"}})),
            "workspace refused");
  EXPECT_EQ(app.query("SELECT id FROM workspaces"), (Rows{{"w1"}}));
}

// Varies just the ids, with the title made from the page id, so tests can predict the record. The
// star is a multi-byte character and checks that such text passes through unchanged.
Answer add_favorite(TestApp& app, const std::string& id, const std::string& page_id) {
  return app.invoke("add_favorite_locally", {{"favorite_id", id},
                                             {"user_id", "u1"},
                                             {"page_id", page_id},
                                             {"page_title", "Title of " + page_id},
                                             {"page_icon", "★"},
                                             {"page_type", "document"},
                                             {"page_workspace_id", "w1"}});
}

// Ordering by id gives the entries in the order they were queued. Ids and times are left out, so
// whole rows can be compared.
Rows queue(TestApp& app) {
  return app.query("SELECT operation, entity_type, entity_id, payload FROM sync_queue ORDER BY id");
}

TEST(FavoriteCache, ServiceListReplacesEverythingAndReadsBackByPosition) {
  TestApp app;
  // A favourite made locally beforehand, which the service's list does not contain and so must
  // remove.
  ASSERT_TRUE(add_favorite(app, "local", "p9"));
  // Positions come as a fraction, a whole number and a text. The text "7" is not converted but
  // becomes 0, which puts f3 first although it came last. A missing page type becomes "document".
  expect_null(
      app.invoke("cache_favorites",
                 {{"favorites", R"([{"id":"f2","user_id":"u1","page_id":"p2","position":4.5,)"
                                R"("page_title":"B","page_icon":"","page_workspace_id":"w1","created_at":"c2"},)"
                                R"({"id":"f1","page_id":"p1","position":1},{"id":"f3","position":"7"}])"}}));
  EXPECT_EQ(answer_text(app.invoke("get_cached_favorites")),
            R"([{"created_at":"","id":"f3","page_icon":"","page_id":"","page_title":"","page_type":"document",)"
            R"("page_workspace_id":"","position":0.0,"user_id":""},)"
            R"({"created_at":"","id":"f1","page_icon":"","page_id":"p1","page_title":"","page_type":"document",)"
            R"("page_workspace_id":"","position":1.0,"user_id":""},)"
            R"({"created_at":"c2","id":"f2","page_icon":"","page_id":"p2","page_title":"B","page_type":"document",)"
            R"("page_workspace_id":"w1","position":4.5,"user_id":"u1"}])");
  // The next local favourite goes after the highest position.
  app.query("DELETE FROM favorites WHERE id = 'f3'");
  // With f3 gone the highest position is 4.5, so the new one is 4.5 + 1 = 5.5.
  const Json added = answer_json(add_favorite(app, "f4", "p4"));
  EXPECT_EQ(added["position"].dump(), "5.5");

  // An empty list is a valid answer that empties the cache, unlike a value that is not a list.
  expect_null(app.invoke("cache_favorites", {{"favorites", "[]"}}));
  EXPECT_EQ(answer_text(app.invoke("get_cached_favorites")), "[]");
}

// Runs as deletion, then inserts one by one: "local" is gone, the first f1 stays, the second
// fails, and f2 is not reached.
TEST(FavoriteCache, DuplicateIdsStopTheListAfterTheDeletion) {
  TestApp app;
  ASSERT_TRUE(add_favorite(app, "local", "p9"));
  EXPECT_EQ(error_of(app.invoke("cache_favorites", {{"favorites", R"([{"id":"f1"},{"id":"f1"},{"id":"f2"}])"}})),
            "UNIQUE constraint failed: favorites.id");
  EXPECT_EQ(app.query("SELECT id FROM favorites"), (Rows{{"f1"}}));
  // The type is checked before the deletion, so the f1 left over from the first command survives
  // this failure.
  EXPECT_NE(error_of(app.invoke("cache_favorites", {{"favorites", "{}"}})).find("expected a sequence"),
            std::string::npos);
  EXPECT_EQ(app.query("SELECT id FROM favorites"), (Rows{{"f1"}}));
}

TEST(FavoriteCache, AddReturnsTheRecordAndQueuesIt) {
  TestApp app;
  const std::string record = answer_text(add_favorite(app, "f1", "p1"));
  const Json parsed = Json::parse(record);
  // The time cannot be known beforehand, so it is taken from the answer and put into the expected
  // text; everything else is compared exactly.
  const std::string created_at = parsed["created_at"];
  EXPECT_EQ(record, R"({"created_at":")" + created_at +
                        R"(","id":"f1","page_icon":"★","page_id":"p1","page_title":"Title of p1",)"
                        R"("page_type":"document","page_workspace_id":"w1","position":1.0,"user_id":"u1"})");
  EXPECT_TRUE(created_at.ends_with("+00:00")) << created_at;
  // The stored time equals the returned one, so the clock is not read a second time for the
  // answer.
  EXPECT_EQ(app.query("SELECT created_at, position FROM favorites"), (Rows{{created_at, "1.0"}}));
  EXPECT_EQ(queue(app), (Rows{{"addFavorite", "favorite", "f1", R"({"page_id":"p1"})"}}));

  // The same id again replaces the row; a second id for the page stands beside it.
  EXPECT_EQ(answer_json(add_favorite(app, "f1", "p1"))["position"].dump(), "2.0");
  // The position comes from the highest in the table at that moment, the row about to be replaced
  // included: f1 moves from 1 to 2, and f2 then gets 3.
  EXPECT_EQ(answer_json(add_favorite(app, "f2", "p1"))["position"].dump(), "3.0");
  EXPECT_EQ(app.query("SELECT id, position FROM favorites ORDER BY id"), (Rows{{"f1", "2.0"}, {"f2", "3.0"}}));
}

// The row is inserted before its queue entry, so a refused favourite cannot be sent to the service
// later.
TEST(FavoriteCache, FailedInsertQueuesNothing) {
  TestApp app;
  app.query("CREATE TRIGGER refuse BEFORE INSERT ON favorites BEGIN SELECT RAISE(ABORT, 'favourite refused'); END");
  EXPECT_EQ(error_of(add_favorite(app, "f1", "p1")), "favourite refused");
  EXPECT_EQ(app.query("SELECT count(*) FROM sync_queue"), (Rows{{"0"}}));
}

TEST(FavoriteCache, RemoveNamesACachedFavouriteOrThePage) {
  TestApp app;
  ASSERT_TRUE(add_favorite(app, "f1", "p1"));
  ASSERT_TRUE(add_favorite(app, "f2", "p1"));
  ASSERT_TRUE(add_favorite(app, "f3", "p3"));
  // Drops the three entries of the additions, so that the queue holds just what the removals add.
  app.query("DELETE FROM sync_queue");
  expect_null(app.invoke("remove_favorite_locally", {{"page_id", "p1"}}));
  // A page without a cached favourite still queues a removal, with the page id standing in for the
  // favourite's id.
  expect_null(app.invoke("remove_favorite_locally", {{"page_id", "p-none"}}));
  EXPECT_EQ(app.query("SELECT id FROM favorites"), (Rows{{"f3"}}));
  const Rows entries = queue(app);
  // Both favourites of p1 were deleted, yet they share one entry; the second entry belongs to
  // p-none.
  ASSERT_EQ(entries.size(), 2u);
  // Which of the two ids is queued is left open, so the test must not depend on it.
  EXPECT_TRUE(entries[0][2] == "f1" || entries[0][2] == "f2") << entries[0][2];
  EXPECT_EQ(entries[0][3], R"({"page_id":"p1"})");
  EXPECT_EQ(entries[1], (std::vector<std::string>{"removeFavorite", "favorite", "p-none", R"({"page_id":"p-none"})"}));
}

TEST(FavoriteCache, RemoveKeepsTheDeletionWhenTheEntryCannotBeAppended) {
  TestApp app;
  ASSERT_TRUE(add_favorite(app, "f1", "p1"));
  // Created after the favourite was added, because adding writes to the queue too and would have
  // been refused.
  app.query("CREATE TRIGGER queue_full BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'queue full'); END");
  EXPECT_EQ(error_of(app.invoke("remove_favorite_locally", {{"page_id", "p1"}})), "queue full");
  // The deletion comes first and is not rolled back, so the command reports an error although the
  // favourite is gone from the cache.
  EXPECT_EQ(app.query("SELECT count(*) FROM favorites"), (Rows{{"0"}}));
}

TEST(OmbryCmd, CachedDataSurvivesASecondStart) {
  TempDir temp;
  const auto dir = temp.path() / "data";
  // Answers come back one per command, in the same order. Three of the six commands fail on
  // purpose, among them a page list that is not a list, which must neither end the run nor harm
  // what was stored before.
  const auto first = testing::run_ombry_cmd(
      dir,
      {{{"cmd", "cache_pages"},
        {"args", {{"pages", R"([{"id":"p1","workspace_id":"w1","title":"Plan","position":3}])"}}}},
       {{"cmd", "cache_user"}, {"args", {{"user", R"({"id":"u1","is_admin":true})"}}}},
       {{"cmd", "create_page_locally"},
        {"args", {{"page_id", "n1"}, {"workspace_id", "w1"}, {"title", "New"}, {"icon", ""}, {"created_by", "u1"}}}},
       {{"cmd", "cache_pages"}, {"args", {{"pages", "{}"}}}},
       {{"cmd", "get_cached_page"}, {"args", {{"page_id", "nope"}}}},
       {{"cmd", "search_cached_pages"}, {"args", {{"workspace_id", "w1"}}}}});
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first[0], (Json{{"ok", nullptr}}));
  EXPECT_EQ(first[1], (Json{{"ok", nullptr}}));
  // Records come back as JSON text inside "ok", so they have to be parsed a second time.
  EXPECT_EQ(Json::parse(first[2]["ok"].get<std::string>())["id"], "n1");
  EXPECT_TRUE(first[3]["error"].get<std::string>().starts_with("invalid type: object, expected a sequence"));
  EXPECT_EQ(first[4], (Json{{"error", "Query returned no rows"}}));
  EXPECT_TRUE(first[5]["error"].get<std::string>().find("missing required key query") != std::string::npos);

  // The same directory but a new start, so whatever is found now was read from the database file.
  const auto second = testing::run_ombry_cmd(
      dir, {{{"cmd", "get_cached_pages"}, {"args", {{"workspace_id", "w1"}}}},
            {{"cmd", "get_cached_user"}},
            {{"cmd", "search_cached_pages"}, {"args", {{"workspace_id", "w1"}, {"query", "PL"}}}}});
  ASSERT_EQ(second.size(), 3u);
  const Json pages = Json::parse(second[0]["ok"].get<std::string>());
  // Both the cached page and the locally created one are there, so the failed cache_pages of the
  // first run removed neither.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0]["id"], "n1");
  // Sent as the whole number 3 and returned as 3.0, because positions are kept as floating-point
  // numbers.
  EXPECT_EQ(pages[1]["position"].dump(), "3.0");
  EXPECT_EQ(Json::parse(second[1]["ok"].get<std::string>())["is_admin"], true);
  // "PL" finds "Plan", so the search ignores case and matches part of a title, while the page
  // "New" is left out.
  EXPECT_EQ(second[2]["ok"], R"([{"headline":"","icon":"","id":"p1","rank":0.0,"title":"Plan","workspace_id":"w1"}])");
}

}  // namespace
}  // namespace ombry
