// File cache commands on a real data directory: stored names, refusals, replacement, pending
// uploads, stats and the URL rewrite of cached pages.
#include <gtest/gtest.h>

#include "file_cache_test_support.h"
#include "test_support.h"

namespace ombry {
namespace {

using testing::file_names;
using testing::file_text;
using testing::TestApp;
using testing::write_file;

// Runs the file cache commands on a temporary data directory and compares the answer, the rows of
// cached_files and the files on disk. Cached files lie in files/ and pending uploads in
// files/pending/, but both are rows of one table and share its ids, so saving under a used id
// replaces the earlier entry whichever kind it was. The two argument builders give valid input,
// and a test changes only the fields it is about. The last test sends the same commands through
// ombry-cmd in one run.
Json cache_args(const std::string& id, const std::string& data, const std::string& filename,
                const std::string& server_url = "https://files.example/f") {
  return {{"file_id", id},
          {"data_base64", data},
          {"filename", filename},
          {"content_type", "application/octet-stream"},
          {"server_url", server_url}};
}

// A pending upload has a temp_id in place of a file_id and no server address; its row is expected
// to hold an empty server_url.
Json pending_args(const std::string& id, const std::string& data, const std::string& filename) {
  return {{"temp_id", id}, {"data_base64", data}, {"filename", filename}, {"content_type", "image/png"}};
}

TEST(FileCacheCommands, StoredNamesFollowTheLastDotLowerCased) {
  struct Case {
    const char* filename;
    // Only the part after the last dot counts: "archive.tar.gz" gives "gz". A name without a dot
    // gets "bin", while one that ends in a dot keeps an empty extension, so "notes." is stored as
    // "f3.".
    const char* extension;  // expected after "<id>."
  } const cases[] = {
      {"Report.PDF", "pdf"}, {"archive.tar.gz", "gz"}, {"README", "bin"},
      {"notes.", ""},        {"Foto.JPÉG", "jpég"},    {"x.ΣΑΣ", "σας"},  // final sigma only at the end of a word
      {"x.İ", "i\xCC\x87"},                                               // one capital, two characters in lower case
  };
  for (const bool pending : {false, true}) {
    // A new application for each command, because the ids f0, f1 and so on are used again and the
    // files are counted at the end.
    TestApp app;
    int n = 0;
    for (const auto& c : cases) {
      const std::string id = "f" + std::to_string(n++);
      const Answer answer = pending ? app.invoke("save_pending_upload", pending_args(id, "dGVzdA==", c.filename))
                                    : app.invoke("cache_file_data", cache_args(id, "dGVzdA==", c.filename));
      ASSERT_TRUE(answer.has_value()) << c.filename << ": " << answer.error();
      EXPECT_EQ(*answer, Json(nullptr));
      const std::string name = id + "." + c.extension;
      const auto rows =
          app.query("SELECT local_path, filename, size_bytes, server_url FROM cached_files WHERE id = '" + id + "'");
      ASSERT_EQ(rows.size(), 1u) << c.filename;
      // local_path is relative to files/, so a pending upload carries its directory in the row.
      EXPECT_EQ(rows[0][0], (pending ? "pending/" : "") + name) << c.filename;
      EXPECT_EQ(rows[0][1], c.filename);
      // "dGVzdA==" decodes to the four bytes of "test"; the size is that of the decoded data and
      // not of the text.
      EXPECT_EQ(rows[0][2], "4");
      EXPECT_EQ(rows[0][3], pending ? "" : "https://files.example/f");
      const auto dir = pending ? app.data_dir() / "files" / "pending" : app.data_dir() / "files";
      EXPECT_EQ(file_text(dir / name), "test") << c.filename;
    }
    // Only the stored files: no temporary file is left beside them.
    EXPECT_EQ(file_names(pending ? app.data_dir() / "files" / "pending" : app.data_dir() / "files").size(),
              std::size(cases));
  }
}

TEST(FileCacheCommands, RefusedInputWritesNothing) {
  // A case is wrong in one field only, so its refusal can have no other cause: the base64 text, an
  // id with a path character or made of dots, or an extension with one. In "x.png/../../evil" the
  // last dot is followed by "/evil", which would put a slash into the stored name.
  struct Case {
    const char* id;
    const char* data;
    const char* filename;
  } const cases[] = {
      {"ok", "eA", "a.png"},                                         // 1 byte without its two "=" characters
      {"ok", "eA=", "a.png"},        {"ok", "dGVz\ndA==", "a.png"},  // a line break inside
      {"ok", "dGVzdA==\n", "a.png"}, {"ok", "dGVz dA==", "a.png"},
      {"ok", "dGV*dA==", "a.png"},   {"ok", "dGVzdA", "a.png"},
      {"a/b", "dGVzdA==", "a.png"},  {"a\\b", "dGVzdA==", "a.png"},
      {"c:d", "dGVzdA==", "a.png"},  {".", "dGVzdA==", "a.png"},
      {"..", "dGVzdA==", "a.png"},   {"ok", "dGVzdA==", "x.png/../../evil"},
      {"ok", "dGVzdA==", "x.a\\b"},  {"ok", "dGVzdA==", "x.png:stream"},
  };
  TestApp app;
  for (const auto& c : cases) {
    for (const char* command : {"cache_file_data", "save_pending_upload"}) {
      const Json args = std::string(command) == "cache_file_data" ? cache_args(c.id, c.data, c.filename)
                                                                  : pending_args(c.id, c.data, c.filename);
      const Answer answer = app.invoke(command, args);
      EXPECT_FALSE(answer.has_value()) << command << " " << c.id << " " << c.data << " " << c.filename;
    }
  }
  EXPECT_EQ(app.invoke("cache_file_data", cache_args("ok", "eA", "a.png")).error(), "invalid base64 data");
  EXPECT_TRUE(app.query("SELECT id FROM cached_files").empty());
  // The listing counts files only, so the pending directory inside does not appear.
  EXPECT_TRUE(file_names(app.data_dir() / "files").empty());
  EXPECT_TRUE(file_names(app.data_dir() / "files" / "pending").empty());
  EXPECT_TRUE(file_names(app.data_dir()).count("evil") == 0);
}

TEST(FileCacheCommands, FailedWriteLeavesNoRowAndNoTemporaryFile) {
  TestApp app;
  // A file cannot take the name of a directory, so the data is valid and the failure comes from
  // the file system.
  std::filesystem::create_directory(app.data_dir() / "files" / "f9.png");  // the name is taken by a directory
  EXPECT_FALSE(app.invoke("cache_file_data", cache_args("f9", "dGVzdA==", "a.png")).has_value());
  EXPECT_TRUE(app.query("SELECT id FROM cached_files").empty());
  // An empty listing means that the directory is still the only thing under that name and that no
  // partly written file remains.
  EXPECT_TRUE(file_names(app.data_dir() / "files").empty());
}

TEST(FileCacheCommands, CachingAnIdAgainReplacesRowAndFile) {
  TestApp app;
  ASSERT_TRUE(app.invoke("cache_file_data", cache_args("f1", "dGVzdA==", "a.png", "u1")).has_value());
  // The first time stamp is moved far back, because two calls within the same second could
  // otherwise store equal times and hide a missing update.
  app.query("UPDATE cached_files SET cached_at = '2000-01-01 00:00:00'");
  // "bmV3ZXI=" decodes to "newer", five bytes. The extension is the same, so the new content goes
  // to the same path, f1.png.
  ASSERT_TRUE(app.invoke("cache_file_data", cache_args("f1", "bmV3ZXI=", "b.png", "u2")).has_value());
  auto rows = app.query("SELECT local_path, filename, size_bytes, server_url, cached_at FROM cached_files");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "f1.png");
  EXPECT_EQ(rows[0][1], "b.png");
  EXPECT_EQ(rows[0][2], "5");
  EXPECT_EQ(rows[0][3], "u2");
  EXPECT_NE(rows[0][4], "2000-01-01 00:00:00");
  EXPECT_EQ(file_text(app.data_dir() / "files" / "f1.png"), "newer");

  // Another extension: the row moves to the new name and the older file goes with the old row.
  ASSERT_TRUE(app.invoke("cache_file_data", cache_args("f1", "eA==", "c.JPG", "u3")).has_value());
  rows = app.query("SELECT local_path, size_bytes FROM cached_files");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"f1.jpg", "1"}));
  EXPECT_EQ(file_names(app.data_dir() / "files"), (std::set<std::string>{"f1.jpg"}));
}

// Every byte on disk belongs to a row: a replaced row's file never stays behind.
TEST(FileCacheCommands, ReplacingARowRemovesTheFileOnlyItPointedTo) {
  // Pending files get the prefix "pending/", so the names have the form of local_path and can be
  // compared with the rows directly.
  const auto files_on_disk = [](const TestApp& app) {
    std::set<std::string> names;
    for (const auto& name : file_names(app.data_dir() / "files")) names.insert(name);
    for (const auto& name : file_names(app.data_dir() / "files" / "pending")) names.insert("pending/" + name);
    return names;
  };
  const auto local_paths = [](const TestApp& app) {
    std::set<std::string> paths;
    for (const auto& row : app.query("SELECT local_path FROM cached_files")) paths.insert(row[0]);
    return paths;
  };
  struct Case {
    const char* name;
    const char* first_command;
    Json first;
    const char* second_command;
    Json second;
    // Files expected after both commands, apart from the unrelated one that is added to every
    // case.
    std::set<std::string> left;
  } const cases[] = {
      {"a cached id cached again with another extension",
       "cache_file_data",
       cache_args("x", "dGVzdA==", "a.png"),
       "cache_file_data",
       cache_args("x", "eA==", "a.pdf"),
       {"x.pdf"}},
      {"an id with a pending upload cached",
       "save_pending_upload",
       pending_args("x", "dGVzdA==", "a.png"),
       "cache_file_data",
       cache_args("x", "eA==", "a.png"),
       {"x.png"}},
      {"a pending upload saved again with another extension",
       "save_pending_upload",
       pending_args("x", "dGVzdA==", "a.png"),
       "save_pending_upload",
       pending_args("x", "eA==", "a.gif"),
       {"pending/x.gif"}},
      {"the same name written again",
       "cache_file_data",
       cache_args("x", "dGVzdA==", "a.png"),
       "cache_file_data",
       cache_args("x", "eA==", "b.png"),
       {"x.png"}},
  };
  for (const Case& c : cases) {
    TestApp app;
    // An unrelated entry of five bytes that must survive: removing the old file may touch only the
    // path of the replaced row. In the last case that path is also the new one, and the new file
    // must stay.
    ASSERT_TRUE(app.invoke("cache_file_data", cache_args("other", "b3RoZXI=", "o.png")).has_value()) << c.name;
    ASSERT_TRUE(app.invoke(c.first_command, c.first).has_value()) << c.name;
    ASSERT_TRUE(app.invoke(c.second_command, c.second).has_value()) << c.name;
    std::set<std::string> expected = c.left;
    expected.insert("other.png");
    // Disk and table are compared with the same set, so this finds a file without a row as well as
    // a row without a file.
    EXPECT_EQ(files_on_disk(app), expected) << c.name;
    EXPECT_EQ(local_paths(app), expected) << c.name;
    // The answer is a string that contains JSON, so it is parsed a second time.
    const auto stats = Json::parse(app.invoke("get_file_cache_stats").value().get<std::string>());
    EXPECT_EQ(stats["total_bytes"], 5 + 1) << c.name;  // "other" and the one-byte replacement
  }
}

TEST(FileCacheCommands, AFailedReplacementKeepsTheOldFile) {
  TestApp app;
  ASSERT_TRUE(app.invoke("cache_file_data", cache_args("x", "dGVzdA==", "a.png")).has_value());
  // The trigger makes the database refuse the new row after the first one is stored, which stands
  // for a failure in the middle of a replacement.
  app.query("CREATE TRIGGER refuse BEFORE INSERT ON cached_files BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(app.invoke("cache_file_data", cache_args("x", "eA==", "a.pdf")).has_value());
  // The old row is still there, so its file must be too. It follows that the old file may be
  // removed only after the new row is in place.
  EXPECT_EQ(app.query("SELECT local_path FROM cached_files"), (std::vector<std::vector<std::string>>{{"x.png"}}));
  EXPECT_EQ(file_text(app.data_dir() / "files" / "x.png"), "test");
}

TEST(FileCacheCommands, StatsCountEveryRow) {
  TestApp app;
  // Compared as text and not as an object, so the order of the keys and the absence of spaces are
  // part of the check.
  EXPECT_EQ(app.invoke("get_file_cache_stats").value(),
            Json(R"({"file_count":0,"max_bytes":524288000,"total_bytes":0})"));
  ASSERT_TRUE(app.invoke("cache_file_data", cache_args("f1", "dGVzdA==", "a.png")).has_value());
  ASSERT_TRUE(app.invoke("save_pending_upload", pending_args("t1", "eA==", "b.png")).has_value());
  // The pending upload counts as well: two rows, and 4 + 1 = 5 bytes.
  EXPECT_EQ(app.invoke("get_file_cache_stats").value(),
            Json(R"({"file_count":2,"max_bytes":524288000,"total_bytes":5})"));
}

TEST(FileCacheCommands, ReadPendingUpload) {
  TestApp app;
  // Decodes to the bytes 00 FF 10 20, so a zero byte and a byte that is not valid UTF-8 must
  // survive the way to disk and back.
  ASSERT_TRUE(app.invoke("save_pending_upload", pending_args("t1", "AP8QIA==", "b.png")).has_value());
  // Empty data is valid: it makes an empty file, and reading it gives an empty string and not an
  // error.
  ASSERT_TRUE(app.invoke("save_pending_upload", pending_args("empty", "", "e.txt")).has_value());
  ASSERT_TRUE(app.invoke("cache_file_data", cache_args("f1", "dGVzdA==", "a.png")).has_value());
  ASSERT_TRUE(app.invoke("save_pending_upload", pending_args("gone", "eA==", "g.png")).has_value());
  // The row stays while its file is gone, which must give another error than an id without a row.
  std::filesystem::remove(app.data_dir() / "files" / "pending" / "gone.png");

  struct Case {
    const char* id;
    bool ok;
    const char* expected;  // the answer or the error
  } const cases[] = {
      {"t1", true, "AP8QIA=="},
      {"empty", true, ""},
      {"f1", true, "dGVzdA=="},  // any row is found by its id, cached files included
      {"unknown", false, "pending file not found: Query returned no rows"},
      {"gone", false, "failed to read pending file: No such file or directory"},
  };
  for (const auto& c : cases) {
    const Answer answer = app.invoke("read_pending_upload", {{"temp_id", c.id}});
    ASSERT_EQ(answer.has_value(), c.ok) << c.id;
    EXPECT_EQ(c.ok ? answer->get<std::string>() : answer.error(), c.expected) << c.id;
  }
}

TEST(FileCacheCommands, DeletePendingUpload) {
  TestApp app;
  ASSERT_TRUE(app.invoke("save_pending_upload", pending_args("t1", "eA==", "b.png")).has_value());
  ASSERT_TRUE(app.invoke("save_pending_upload", pending_args("t2", "eA==", "c.png")).has_value());

  // An unknown id is not an error; the answer is null and both rows stay.
  EXPECT_EQ(app.invoke("delete_pending_upload", {{"temp_id", "unknown"}}).value(), Json(nullptr));
  EXPECT_EQ(app.query("SELECT id FROM cached_files ORDER BY id").size(), 2u);

  EXPECT_EQ(app.invoke("delete_pending_upload", {{"temp_id", "t1"}}).value(), Json(nullptr));
  EXPECT_EQ(app.query("SELECT id FROM cached_files"), (std::vector<std::vector<std::string>>{{"t2"}}));
  EXPECT_EQ(file_names(app.data_dir() / "files" / "pending"), (std::set<std::string>{"t2.png"}));

  // A row whose file is already gone is still removed.
  std::filesystem::remove(app.data_dir() / "files" / "pending" / "t2.png");
  EXPECT_EQ(app.invoke("delete_pending_upload", {{"temp_id", "t2"}}).value(), Json(nullptr));
  EXPECT_TRUE(app.query("SELECT id FROM cached_files").empty());
}

TEST(FileCacheCommands, RewriteCountsPagesMatchedByLike) {
  TestApp app;
  const std::string old_url = "ombry-local://localhost/t1";
  struct Page {
    const char* id;
    std::string content;
    // The flag differs between the pages so that the check below notices a rewrite that sets it or
    // clears it.
    int dirty;
    std::string expected;
  } const pages[] = {
      {"once", R"({"src":")" + old_url + R"("})", 1, R"({"src":"https://s/f1"})"},
      {"thrice", old_url + " " + old_url + " " + old_url, 0, "https://s/f1 https://s/f1 https://s/f1"},
      // LIKE ignores ASCII case, REPLACE does not: matched, written back unchanged, counted.
      {"upper", "OMBRY-LOCAL://LOCALHOST/T1", 0, "OMBRY-LOCAL://LOCALHOST/T1"},
      {"other", "ombry-local://localhost/t2", 1, "ombry-local://localhost/t2"},
  };
  for (const auto& p : pages) {
    // Pages are inserted directly, so dirty and updated_at have known values. The contents have no
    // single quotes, which this way of building the statement relies on.
    app.query(std::string("INSERT INTO pages (id, workspace_id, created_by, created_at, updated_at, content, dirty) "
                          "VALUES ('") +
              p.id + "', 'w', 'u', 'c', 'u0', '" + p.content + "', " + std::to_string(p.dirty) + ")");
  }
  // Counts pages and not places: "once", "thrice" and "upper" make 3, although "thrice" alone has
  // three addresses replaced. "other" ends in t2 and does not match.
  EXPECT_EQ(app.invoke("rewrite_file_urls_in_pages", {{"old_url", old_url}, {"new_url", "https://s/f1"}}).value(),
            Json(3));
  for (const auto& p : pages) {
    const auto rows = app.query(std::string("SELECT content, dirty, updated_at FROM pages WHERE id = '") + p.id + "'");
    // The rewrite changes the content only; the dirty flag and the time stamp stay as inserted, so
    // the page does not look edited.
    EXPECT_EQ(rows[0], (std::vector<std::string>{p.expected, std::to_string(p.dirty), "u0"})) << p.id;
  }
  // Nothing is queued for the sync engine either.
  EXPECT_EQ(app.query("SELECT COUNT(*) FROM sync_queue")[0][0], "0");
}

TEST(FileCacheCommands, ReachableThroughOmbryCmd) {
  testing::TempDir dir;
  const auto data_dir = dir.path() / "data";
  // The commands build on each other in this order: the upload saved first is read, counted, still
  // there to be deleted after the eviction, and gone at the end.
  const auto out = testing::run_ombry_cmd(
      data_dir, {{{"cmd", "save_pending_upload"}, {"args", pending_args("t1", "dGVzdA==", "a.png")}},
                 {{"cmd", "read_pending_upload"}, {"args", {{"temp_id", "t1"}}}},
                 {{"cmd", "get_file_cache_stats"}},
                 {{"cmd", "evict_file_cache"}},
                 {{"cmd", "rewrite_file_urls_in_pages"}, {"args", {{"old_url", "a"}, {"new_url", "b"}}}},
                 {{"cmd", "delete_pending_upload"}, {"args", {{"temp_id", "t1"}}}},
                 {{"cmd", "cache_file_data"}, {"args", cache_args("f/1", "dGVzdA==", "a.png")}}});
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[0], Json::parse(R"({"ok":null})"));
  EXPECT_EQ(out[1], Json::parse(R"({"ok":"dGVzdA=="})"));
  // The escaped quotes show that the statistics travel as a string inside the outer JSON.
  EXPECT_EQ(out[2], Json::parse(R"({"ok":"{\"file_count\":1,\"max_bytes\":524288000,\"total_bytes\":4}"})"));
  EXPECT_EQ(out[3], Json::parse(R"({"ok":null})"));
  // The database has no pages, so the rewrite succeeds with a count of 0.
  EXPECT_EQ(out[4], Json::parse(R"({"ok":0})"));
  EXPECT_EQ(out[5], Json::parse(R"({"ok":null})"));
  // The slash makes the id invalid, and the error names the id as it was given.
  EXPECT_EQ(out[6], Json::parse(R"({"error":"invalid file id: f/1"})"));
  EXPECT_TRUE(file_names(data_dir / "files" / "pending").empty());
}

}  // namespace
}  // namespace ombry
