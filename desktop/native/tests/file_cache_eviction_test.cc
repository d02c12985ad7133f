// Eviction of the file cache on a real data directory: the limit boundary, the order, pending
// uploads, and its one log record.
#include <gtest/gtest.h>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>

#include "file_cache/eviction.h"
#include "file_cache/file_cache_log.h"
#include "file_cache_test_support.h"
#include "test_support.h"

namespace ombry {
namespace {

using file_cache::kMaxCacheBytes;
using testing::file_names;
using testing::TestApp;
using testing::write_file;

// These tests fill the cached_files table and the files directory of a real TestApp, trigger
// eviction, then compare the rows left, the files left and the captured log records. Row sizes are
// made up, so limits of hundreds of MiB are reached with files of a few bytes. Eviction starts
// either as a side effect of the cache_file_data command, through the evict_file_cache command, or
// by a direct call with the app's pool. The fixture hooks its own sink into the file cache logger
// before each test and must unhook it afterwards, because that logger is shared and outlives the
// fixture.
constexpr std::int64_t kMiB = 1024 * 1024;

// Captures the records of the file cache logger while the test runs.
class FileCacheEviction : public ::testing::Test {
 protected:
  void SetUp() override { file_cache::file_cache_logger()->sinks().push_back(sink_); }
  void TearDown() override {
    // Only this fixture's sink is taken out, found by pointer equality. Left in place, it would
    // stay in the shared logger and go on collecting records of later tests.
    auto& sinks = file_cache::file_cache_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  // Returns the text of each record and checks its level and logger name on the way. Reading does
  // not empty the sink, so a second call in one test returns the earlier records again. Payload
  // and name are views without a promised terminating zero, hence the explicit sizes.
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& record : sink_->last_raw()) {
      EXPECT_EQ(record.level, spdlog::level::info);
      EXPECT_EQ(std::string(record.logger_name.data(), record.logger_name.size()), file_cache::kLoggerName);
      out.emplace_back(record.payload.data(), record.payload.size());
    }
    return out;
  }

  // A row with a stand-in size over a small real file.
  void add_row(const std::string& id, const std::string& local_path, std::int64_t size, const std::string& cached_at) {
    // Opening the stream creates no directories, so files/ and files/pending/ must exist already.
    // The content is just the id; eviction arithmetic sees only size_bytes from the row.
    write_file(app_.data_dir() / "files" / local_path, id);
    app_.query("INSERT INTO cached_files (id, local_path, filename, content_type, size_bytes, cached_at) VALUES ('" +
               id + "', '" + local_path + "', 'f', 'x/y', " + std::to_string(size) + ", '" + cached_at + "')");
  }
  // Sorted by id, so expected lists are alphabetical and say nothing about age.
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (const auto& row : app_.query("SELECT id FROM cached_files ORDER BY id")) out.push_back(row[0]);
    return out;
  }

  TestApp app_;
  // Holds the last 16 records; older ones would be overwritten. The tests expect one record at
  // most.
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
};

Json cache_args(const std::string& id, const std::string& data) {
  return {{"file_id", id}, {"data_base64", data}, {"filename", "n.bin"}, {"content_type", "x/y"}, {"server_url", ""}};
}

TEST_F(FileCacheEviction, StartsOneByteAboveTheLimitAndKeepsPendingUploads) {
  constexpr std::int64_t pending_size = 1000;
  add_row("pending", "pending/pending.bin", pending_size, "1999-01-01 00:00:00");
  // With the pending 1000 bytes this makes the limit minus 4, so the next 4-byte file lands
  // exactly on it.
  add_row("old", "old.bin", kMaxCacheBytes - 4 - pending_size, "2000-01-01 00:00:00");

  // 4 more bytes: exactly the limit, nothing happens.
  ASSERT_TRUE(app_.invoke("cache_file_data", cache_args("new", "dGVzdA==")).has_value());
  EXPECT_EQ(ids(), (std::vector<std::string>{"new", "old", "pending"}));
  EXPECT_TRUE(messages().empty());

  // 1 more: the oldest cached file goes (the older pending upload is skipped) and that frees enough.
  ASSERT_TRUE(app_.invoke("cache_file_data", cache_args("newer", "eA==")).has_value());
  EXPECT_EQ(ids(), (std::vector<std::string>{"new", "newer", "pending"}));
  EXPECT_EQ(file_names(app_.data_dir() / "files"), (std::set<std::string>{"new.bin", "newer.bin"}));
  EXPECT_EQ(file_names(app_.data_dir() / "files" / "pending"), (std::set<std::string>{"pending.bin"}));
  // The one evicted row had the limit minus 4 minus 1000 bytes. What stays is 1000 + 4 + 1 = 1005
  // bytes.
  EXPECT_EQ(messages(), (std::vector<std::string>{"file_cache: evicted " + std::to_string(kMaxCacheBytes - 1004) +
                                                  " bytes of cached files"}));
}

TEST_F(FileCacheEviction, NewFileItselfIsEvictedWhenOlderOnesAreNotEnough) {
  // 100 MiB cached, then a 450 MiB file: 550 MiB in all, 150 MiB to free.
  add_row("a", "a.bin", 60 * kMiB, "2000-01-01 00:00:00");
  add_row("b", "b.bin", 40 * kMiB, "2000-01-02 00:00:00");
  // The late date makes this the newest row, so it is considered last. Getting down to the 500 MiB
  // limit would take only a (60 MiB); the lower target of 400 MiB needs more than a and b together
  // (100 MiB), so big goes too.
  add_row("big", "big.bin", 450 * kMiB, "2030-01-01 00:00:00");
  add_row("p", "pending/p.bin", 1, "1990-01-01 00:00:00");
  EXPECT_EQ(app_.invoke("evict_file_cache").value(), Json(nullptr));
  EXPECT_EQ(ids(), (std::vector<std::string>{"p"}));
  EXPECT_TRUE(file_names(app_.data_dir() / "files").empty());
  // 60 + 40 + 450 MiB; the single byte of the pending row is not part of it.
  EXPECT_EQ(messages(),
            (std::vector<std::string>{"file_cache: evicted " + std::to_string(550 * kMiB) + " bytes of cached files"}));
}

TEST_F(FileCacheEviction, PendingUploadsAloneAboveTheLimitCostEveryCachedFile) {
  // This row alone fills the limit, so the 30 cached bytes push the total over it. No number of
  // evictions can reach the lower target, and the loop has to end when the cached rows run out.
  add_row("p1", "pending/p1.bin", kMaxCacheBytes, "2000-01-01 00:00:00");
  add_row("c1", "c1.bin", 10, "2001-01-01 00:00:00");
  add_row("c2", "c2.bin", 20, "2002-01-01 00:00:00");
  EXPECT_EQ(app_.invoke("evict_file_cache").value(), Json(nullptr));
  EXPECT_EQ(ids(), (std::vector<std::string>{"p1"}));
  EXPECT_EQ(messages(), (std::vector<std::string>{"file_cache: evicted 30 bytes of cached files"}));
  // Pending uploads count in the statistics: the one row left accounts for all 524288000 bytes,
  // which is the limit itself.
  EXPECT_EQ(app_.invoke("get_file_cache_stats").value(),
            Json(R"({"file_count":1,"max_bytes":524288000,"total_bytes":524288000})"));
}

TEST_F(FileCacheEviction, MissingFileStillCountsAsFreed) {
  add_row("gone", "gone.bin", kMaxCacheBytes, "2000-01-01 00:00:00");
  add_row("kept", "kept.bin", 1, "2001-01-01 00:00:00");
  // Only the file goes; its row still carries the full size and puts the total one byte over the
  // limit.
  std::filesystem::remove(app_.data_dir() / "files" / "gone.bin");
  file_cache::evict_file_cache_if_needed(app_.pool(), app_.data_dir());
  EXPECT_EQ(ids(), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(messages(), (std::vector<std::string>{"file_cache: evicted 524288000 bytes of cached files"}));
}

// The notice says what the committed deletes freed: a row that could not be deleted keeps its
// bytes and its file.
TEST_F(FileCacheEviction, NoticeCountsOnlyTheRowsDeleted) {
  add_row("stuck", "stuck.bin", 100, "2000-01-01 00:00:00");
  add_row("a", "a.bin", kMaxCacheBytes, "2001-01-01 00:00:00");
  add_row("kept", "kept.bin", 1, "2002-01-01 00:00:00");
  // RAISE(ABORT) undoes only the failing DELETE and leaves the transaction open, so the eviction
  // can pass over the oldest row and still delete a.
  app_.query(
      "CREATE TRIGGER keep_stuck BEFORE DELETE ON cached_files WHEN OLD.id = 'stuck' "
      "BEGIN SELECT RAISE(ABORT, 'kept'); END");
  file_cache::evict_file_cache_if_needed(app_.pool(), app_.data_dir());
  EXPECT_EQ(ids(), (std::vector<std::string>{"kept", "stuck"}));
  EXPECT_EQ(file_names(app_.data_dir() / "files"), (std::set<std::string>{"kept.bin", "stuck.bin"}));
  // Counting the 100 bytes of stuck as well would give the limit plus 100 here.
  EXPECT_EQ(messages(), (std::vector<std::string>{"file_cache: evicted " + std::to_string(kMaxCacheBytes) +
                                                  " bytes of cached files"}));
}

// A delete that makes SQLite roll the whole transaction back: nothing was freed, nothing is said,
// and no file loses its row.
TEST_F(FileCacheEviction, RolledBackEvictionRemovesNoFileAndSaysNothing) {
  add_row("a", "a.bin", kMaxCacheBytes, "2000-01-01 00:00:00");
  add_row("doomed", "doomed.bin", 100, "2001-01-01 00:00:00");
  // The second full-size row keeps the total above the limit after a is deleted (limit + 100 bytes
  // remain), so the eviction must go on to doomed and set off the rollback.
  add_row("b", "b.bin", kMaxCacheBytes, "2002-01-01 00:00:00");
  app_.query(
      "CREATE TRIGGER roll_back BEFORE DELETE ON cached_files WHEN OLD.id = 'doomed' "
      "BEGIN SELECT RAISE(ROLLBACK, 'rolled back'); END");
  file_cache::evict_file_cache_if_needed(app_.pool(), app_.data_dir());
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b", "doomed"}));
  // The file of a must survive although its DELETE had succeeded before the rollback. This holds
  // only if files are removed after the commit.
  EXPECT_EQ(file_names(app_.data_dir() / "files"), (std::set<std::string>{"a.bin", "b.bin", "doomed.bin"}));
  EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace ombry
