// The data directory and what the program creates in it are private to the user, whatever the
// umask the program was started with.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "shell/app_paths.h"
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

}  // namespace
}  // namespace ombry
