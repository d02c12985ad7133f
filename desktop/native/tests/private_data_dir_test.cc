// The data directory and what the program creates in it are private to the user, whatever the
// umask the program was started with.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "shell/app_paths.h"
#include "shell/private_tree_sweep.h"
#include "test_support.h"

namespace ombry {
namespace {

using testing::TempDir;
using testing::TestApp;

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
class WithUmask {
 public:
  explicit WithUmask(mode_t mask) : old_(::umask(mask)) {}
  ~WithUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(PrivateDataDir, EverythingCreatedIsOwnerOnly) {
  for (const mode_t mask : {mode_t{022}, mode_t{0}, mode_t{077}}) {
    const WithUmask umask(mask);
    TestApp app;  // its data directory exists already, as the umask made it
    ASSERT_TRUE(app.invoke("cache_file_data", {{"file_id", "f1"},
                                               {"data_base64", "dGVzdA=="},
                                               {"filename", "a.png"},
                                               {"content_type", "image/png"},
                                               {"server_url", ""}}));
    ASSERT_TRUE(app.invoke(
        "save_pending_upload",
        {{"temp_id", "t1"}, {"data_base64", "dGVzdA=="}, {"filename", "b.pdf"}, {"content_type", "application/pdf"}}));
    auto writer = app.pool().get();  // the pool keeps the -wal and -shm files open
    ASSERT_TRUE(writer);
    ASSERT_TRUE((*writer)->execute_batch("CREATE TABLE IF NOT EXISTS probe (x)"));
    const auto& dir = app.data_dir();
    struct Case {
      std::filesystem::path path;
      mode_t mode;
    } const cases[] = {
        {dir, 0700},
        {dir / "files", 0700},
        {dir / "files" / "pending", 0700},
        {dir / "ombry.db", 0600},
        {dir / "ombry.db-wal", 0600},
        {dir / "ombry.db-shm", 0600},
        {dir / "files" / "f1.png", 0600},
        {dir / "files" / "pending" / "t1.pdf", 0600},
    };
    for (const Case& c : cases) EXPECT_EQ(mode_of(c.path), c.mode) << c.path << " with umask 0" << std::oct << mask;
  }
}

TEST(PrivateDataDir, CreatesMissingParentsPrivateAndNarrowsAnExistingDirectoryAndFile) {
  const WithUmask umask(022);
  TempDir temp;
  const auto dir = temp.path() / "share" / "app.ombry.desktop";
  ASSERT_TRUE(shell::ensure_private_dir(dir / "webview"));
  EXPECT_EQ(mode_of(temp.path() / "share"), 0700);
  EXPECT_EQ(mode_of(dir), 0700);
  EXPECT_EQ(mode_of(dir / "webview"), 0700);
  EXPECT_EQ(mode_of(temp.path()), 0755);  // a parent that was there is left alone

  std::filesystem::permissions(dir, std::filesystem::perms(0755));
  std::ofstream(dir / "ombry.db") << "";
  std::filesystem::permissions(dir / "ombry.db", std::filesystem::perms(0644));
  ASSERT_TRUE(shell::ensure_private_dir(dir));
  ASSERT_TRUE(shell::ensure_private_file(dir / "ombry.db"));
  EXPECT_EQ(mode_of(dir), 0700);
  EXPECT_EQ(mode_of(dir / "ombry.db"), 0600);

  std::ofstream(dir / "plain") << "x";
  EXPECT_FALSE(shell::ensure_private_dir(dir / "plain"));
  EXPECT_FALSE(shell::ensure_private_dir(dir / "plain" / "below"));
}

// An installation from before everything was private: open folders and files, a folder even the
// user could not enter, and links that lead out of the tree.
TEST(PrivateDataDir, AnExistingTreeIsMadePrivateWithoutFollowingLinks) {
  const WithUmask umask(022);
  TempDir temp;
  const auto dir = temp.path() / "app.ombry.desktop";
  const auto outside = temp.path() / "outside";
  std::filesystem::create_directories(dir / "webview" / "storage" / "IndexedDB");
  std::filesystem::create_directories(dir / "closed" / "inner");
  std::filesystem::create_directories(outside);
  std::ofstream(dir / "webview" / "storage" / "localstorage.sqlite3") << "tokens";
  std::ofstream(dir / "webview" / "storage" / "IndexedDB" / "page.sqlite3") << "page";
  std::ofstream(dir / "closed" / "inner" / "record") << "r";
  std::ofstream(dir / "run.sh") << "#!/bin/sh";
  std::ofstream(outside / "shared.txt") << "s";
  std::filesystem::permissions(dir / "run.sh", std::filesystem::perms(0755));
  std::filesystem::create_symlink(outside / "shared.txt", dir / "link-to-file");
  std::filesystem::create_directory_symlink(outside, dir / "link-to-dir");
  std::filesystem::permissions(dir / "closed" / "inner", std::filesystem::perms(0644));
  std::filesystem::permissions(dir / "closed", std::filesystem::perms(0));

  EXPECT_EQ(shell::make_tree_private(dir), std::vector<std::string>());

  struct Case {
    std::filesystem::path path;
    mode_t mode;
  } const cases[] = {
      {dir, 0700},
      {dir / "webview", 0700},
      {dir / "webview" / "storage" / "IndexedDB", 0700},
      {dir / "webview" / "storage" / "localstorage.sqlite3", 0600},
      {dir / "webview" / "storage" / "IndexedDB" / "page.sqlite3", 0600},
      {dir / "closed", 0700},
      {dir / "closed" / "inner", 0700},
      {dir / "closed" / "inner" / "record", 0600},
      {dir / "run.sh", 0600},
      // What the links lead to is no part of the tree.
      {outside, 0755},
      {outside / "shared.txt", 0644},
  };
  for (const Case& c : cases) EXPECT_EQ(mode_of(c.path), c.mode) << c.path;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link-to-dir"));

  EXPECT_EQ(shell::make_tree_private(temp.path() / "missing"), std::vector<std::string>());
}

// The start-up walks the data and the cache trees beside the window's set-up: by the time it has
// waited for the walk, both are private; a sweep left without waiting still ends before it is gone.
TEST(PrivateDataDir, TheSweepMakesEachTreePrivateBeforeItIsDone) {
  const WithUmask umask(022);
  TempDir temp;
  const auto data = temp.path() / "data" / "app.ombry.desktop";
  const auto cache = temp.path() / "cache" / "app.ombry.desktop";
  const auto open_tree = [](const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "webview" / "WebKitCache");
    for (int i = 0; i < 200; ++i) std::ofstream(dir / "webview" / "WebKitCache" / std::to_string(i)) << i;
    std::filesystem::permissions(dir / "webview", std::filesystem::perms(0755));
  };
  open_tree(data);
  open_tree(cache);
  {
    shell::PrivateTreeSweep sweep({data, cache, temp.path() / "missing"});
    EXPECT_EQ(sweep.finish(), std::vector<std::string>());
  }
  for (const auto& dir : {data, cache}) {
    EXPECT_EQ(mode_of(dir / "webview"), 0700) << dir;
    EXPECT_EQ(mode_of(dir / "webview" / "WebKitCache" / "0"), 0600) << dir;
    EXPECT_EQ(mode_of(dir / "webview" / "WebKitCache" / "199"), 0600) << dir;
  }

  const auto later = temp.path() / "later";
  open_tree(later);
  { const shell::PrivateTreeSweep unwaited({later}); }
  EXPECT_EQ(mode_of(later / "webview"), 0700);
  EXPECT_EQ(mode_of(later / "webview" / "WebKitCache" / "199"), 0600);
}

// The umask set at start is what web processes inherit: a child started afterwards creates
// private files and folders too.
TEST(PrivateDataDir, NewFilesOfTheProcessAndItsChildrenArePrivate) {
  const WithUmask umask(022);
  TempDir temp;
  shell::restrict_new_files_to_owner();
  std::filesystem::create_directory(temp.path() / "own");
  std::ofstream(temp.path() / "own" / "file") << "x";
  const std::string child = "mkdir '" + (temp.path() / "child").string() + "' && echo x > '" +
                            (temp.path() / "child" / "file").string() + "'";
  ASSERT_EQ(std::system(child.c_str()), 0);
  for (const auto& [path, mode] :
       std::vector<std::pair<std::filesystem::path, mode_t>>{{temp.path() / "own", 0700},
                                                             {temp.path() / "own" / "file", 0600},
                                                             {temp.path() / "child", 0700},
                                                             {temp.path() / "child" / "file", 0600}}) {
    EXPECT_EQ(mode_of(path), mode) << path;
  }
}

}  // namespace
}  // namespace ombry
