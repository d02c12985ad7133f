// The start's sweep of what killed writes left in the file cache.
#include <gtest/gtest.h>

#include <fstream>

#include "file_cache/leftover_files.h"
#include "test_support.h"

namespace ombry {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(LeftoverFiles, TemporariesAndRowlessCachedFilesGoPendingUploadsStay) {
  testing::TestApp app;
  const auto files = app.data_dir() / "files";
  ASSERT_TRUE(app.invoke("cache_file_data", {{"file_id", "kept"},
                                             {"data_base64", "eA=="},
                                             {"filename", "a.png"},
                                             {"content_type", "image/png"},
                                             {"server_url", ""}}));
  ASSERT_TRUE(
      app.invoke("save_pending_upload",
                 {{"temp_id", "up"}, {"data_base64", "eA=="}, {"filename", "b.txt"}, {"content_type", "text/plain"}}));
  touch(files / ".ombry-tmp-1a2b");            // a write killed before its rename
  touch(files / "orphan.png");                 // renamed, killed before its row
  touch(files / "pending" / ".ombry-tmp-3c");  // a pending write killed before its rename
  touch(files / "pending" / "early.txt");      // a pending upload the page may still name

  const auto removed = file_cache::remove_leftover_files(app.data_dir(), app.pool());
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(*removed, 3u);
  std::set<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(files)) {
    if (entry.is_regular_file()) left.insert(entry.path().lexically_relative(files).string());
  }
  EXPECT_EQ(left, (std::set<std::string>{"kept.png", "pending/early.txt", "pending/up.txt"}));
}

TEST(LeftoverFiles, MissingDirectoriesAreNothingToSweep) {
  testing::TestApp app;
  fs::remove_all(app.data_dir() / "files");
  const auto removed = file_cache::remove_leftover_files(app.data_dir(), app.pool());
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(*removed, 0u);
}

}  // namespace
}  // namespace ombry
