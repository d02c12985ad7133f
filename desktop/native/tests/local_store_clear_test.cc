// Clearing the local store when a user leaves: every cached record, queued change and cached file
// goes; the store keeps working for the next user.
#include <gtest/gtest.h>

#include "test_support.h"

namespace ombry {
namespace {

using testing::answer_text;
using testing::expect_null;
using testing::TestApp;
using Rows = std::vector<std::vector<std::string>>;

// The loops before and after the clear both run over this list, so a table that is not named here
// is not checked. A new table holding user data belongs in it.
constexpr const char* kTables[] = {"local_user", "workspaces",   "pages",     "databases",
                                   "favorites",  "cached_files", "sync_queue"};

// Puts at least one row in each listed table and writes files, clears, then checks rows, files and
// a read command. The second half repeats the clear on the empty store and caches data for another
// user.
TEST(LocalStoreClear, RemovesRecordsQueueAndFilesThenAcceptsTheNextUser) {
  TestApp app;
  expect_null(app.invoke("cache_user", {{"user", R"({"id":"u1","email":"a@b.c","name":"Ann","is_admin":false})"}}));
  expect_null(app.invoke("cache_workspaces", {{"workspaces", R"([{"id":"w1","name":"Ann's","role":"owner"}])"}}));
  ASSERT_TRUE(app.invoke("cache_page", {{"page", R"({"id":"p1","workspace_id":"w1","title":"Secret plan"})"}}));
  ASSERT_TRUE(app.invoke("cache_database", {{"database", R"({"id":"d1","page_id":"p1","workspace_id":"w1"})"}}));
  ASSERT_TRUE(app.invoke("add_favorite_locally", {{"favorite_id", "f1"},
                                                  {"user_id", "u1"},
                                                  {"page_id", "p1"},
                                                  {"page_title", "Secret plan"},
                                                  {"page_icon", ""},
                                                  {"page_type", "document"},
                                                  {"page_workspace_id", "w1"}}));
  // Queued directly, so the sync_queue check does not depend on which of the other commands add
  // entries.
  ASSERT_TRUE(app.invoke("enqueue_sync_entry",
                         {{"operation", "update"}, {"entity_type", "page"}, {"entity_id", "p1"}, {"payload", "{}"}}));
  expect_null(app.invoke("cache_file_data", {{"file_id", "file1"},
                                             {"data_base64", "dGVzdA=="},
                                             {"filename", "a.png"},
                                             {"content_type", "image/png"},
                                             {"server_url", "https://files.example/a"}}));
  // A pending upload lies in its own directory, files/pending, so clearing only the top level
  // would leave it behind.
  expect_null(app.invoke(
      "save_pending_upload",
      {{"temp_id", "tmp1"}, {"data_base64", "dGVzdA=="}, {"filename", "b.png"}, {"content_type", "image/png"}}));
  // Proves that the path is right; with a misspelt name the check for absence after the clear
  // would pass by itself.
  ASSERT_TRUE(std::filesystem::exists(app.data_dir() / "files" / "file1.png"));
  // The same guard for the tables: a table that was empty from the start would make its later
  // count of 0 meaningless. ASSERT stops the test in that case.
  for (const char* table : kTables)
    ASSERT_NE(app.query(std::string("SELECT count(*) FROM ") + table), (Rows{{"0"}})) << table;

  expect_null(app.invoke("local_store.clear"));

  for (const char* table : kTables)
    EXPECT_EQ(app.query(std::string("SELECT count(*) FROM ") + table), (Rows{{"0"}})) << table;
  EXPECT_FALSE(std::filesystem::exists(app.data_dir() / "files" / "file1.png"));
  EXPECT_FALSE(std::filesystem::exists(app.data_dir() / "files" / "pending" / "tmp1.png"));
  // Asks through a command as well as SQL, so that nothing kept outside the tables can still
  // answer with the old page.
  EXPECT_EQ(answer_text(app.invoke("get_cached_pages", {{"workspace_id", "w1"}})), "[]");

  // Clearing an empty store is fine, and the next user's data goes in as usual.
  expect_null(app.invoke("local_store.clear"));
  expect_null(app.invoke("cache_user", {{"user", R"({"id":"u2","email":"b@b.c","name":"Bo","is_admin":false})"}}));
  // Caching a file again shows that the clear leaves the files directory in a usable state.
  ASSERT_TRUE(app.invoke("cache_file_data", {{"file_id", "file2"},
                                             {"data_base64", "dGVzdA=="},
                                             {"filename", "c.png"},
                                             {"content_type", "image/png"},
                                             {"server_url", "https://files.example/c"}}));
  // Exactly one row, u2: the first user has not come back.
  EXPECT_EQ(app.query("SELECT id FROM local_user"), (Rows{{"u2"}}));
}

}  // namespace
}  // namespace ombry
