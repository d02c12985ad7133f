// The embedded-assets blob as the packer writes it: the index, decompression, the fallback rules
// of the web application shell and the content types.
#include "shell/webkit/embedded_assets.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ombry::shell::webkit {
namespace {

namespace fs = std::filesystem;

// Packs a small file tree with the real packer and reads the blob back through EmbeddedAssets, so
// writer and reader are checked against each other. Before each fixture test SetUp writes files_
// below a new temporary directory, runs the packer as a child process and reads the blob into
// memory. bytes() lends a view of that memory to parse(), and the tests then load paths, resolve
// requests or damage a copy. Two further tests use no packer: one parses a hand-written blob, the
// other maps file names to content types.
class PackedAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test processes that run at the same time out of each other's
    // directories.
    root_ = fs::temp_directory_path() / ("ombry-assets-" + std::to_string(std::random_device{}()));
    for (const auto& [path, body] : files_) {
      fs::create_directories((root_ / "dist" / path).parent_path());
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before the packer reads it. Binary mode keeps the bytes exact.
      std::ofstream(root_ / "dist" / path, std::ios::binary) << body;
    }
    // The paths are quoted for the shell. Only standard output is discarded, so the packer's error
    // messages still show.
    const std::string command = std::string(OMBRY_PACK_ASSETS_PATH) + " '" + (root_ / "dist").string() + "' '" +
                                (root_ / "blob").string() + "' > /dev/null";
    // A fatal failure in SetUp skips the test body, so no test runs on a blob that was not
    // written; TearDown still removes the directory.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(root_ / "blob", std::ios::binary);
    blob_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void TearDown() override { fs::remove_all(root_); }

  // A view into blob_, not a copy: it is valid only while the fixture lives and blob_ is
  // unchanged.
  std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(blob_.data()), blob_.size()};
  }

  // Chosen for the fallback rules: docs has its own index.html, about is both a page and a
  // directory without an index, and the .br file has no plain twin. The long run of x gives the
  // packer something that compresses well.
  const std::vector<std::pair<std::string, std::string>> files_{
      {"index.html", "<!doctype html><div id=root></div>"},
      {"assets/app-1234.js", std::string(20000, 'x') + "console.log('app')"},
      {"docs/index.html", "docs index"},
      {"about.html", "about page"},
      {"about/team.html", "team page"},
      {"version.json", "{\"version\":\"0.1.90\"}"},
      {"assets/big.js.br", "precompressed copy"},
      {"fonts/Inter.WOFF2", "font"},
  };
  fs::path root_;
  std::string blob_;
};

TEST_F(PackedAssets, EveryFileComesBackAsItWas) {
  const auto assets = EmbeddedAssets::parse(bytes());
  ASSERT_TRUE(assets) << assets.error();
  // Catches surplus entries in the blob, which the loop over known paths would miss.
  EXPECT_EQ(assets->size(), files_.size());
  for (const auto& [path, body] : files_) {
    const auto asset = assets->load(path);
    ASSERT_TRUE(asset) << asset.error();
    EXPECT_EQ(asset->body, body) << path;
  }
}

// An exact file wins, then the directory's index.html, then the .html page, and last the root
// index.html. So /about skips the missing about/index.html and gives about.html. A trailing slash
// makes no difference.
TEST_F(PackedAssets, RequestPathsResolveByTheFallbackRules) {
  const auto assets = EmbeddedAssets::parse(bytes());
  ASSERT_TRUE(assets);
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/", "index.html"},
      {"", "index.html"},
      {"/index.html", "index.html"},
      {"/assets/app-1234.js", "assets/app-1234.js"},
      {"/app/page/x", "index.html"},  // a routed path
      {"/app/page/x/", "index.html"},
      {"/docs", "docs/index.html"},  // <path>/index.html
      {"/docs/", "docs/index.html"},
      {"/about", "about.html"},  // <path>.html when no <path>/index.html
      {"/about/team", "about/team.html"},
      {"/assets/missing.js", "index.html"},
      {"/assets/big.js", "index.html"},  // .br copies answer only their own path
      {"/assets/big.js.br", "assets/big.js.br"},
      {"/version.json", "version.json"},
      {"/Index.html", "index.html"},  // case matters: no such file, so the fallback
  };
  for (const auto& [request, expected] : cases) {
    EXPECT_EQ(assets->resolve(request).value_or("<none>"), expected) << request;
  }
}

TEST_F(PackedAssets, DamagedBlobsAreRefused) {
  std::vector<std::uint8_t> damaged(bytes().begin(), bytes().end());
  // Breaks the first byte of the leading signature and leaves the rest intact.
  damaged[0] = 'X';
  EXPECT_FALSE(EmbeddedAssets::parse(damaged));
  // Here the signature is intact but the blob ends after 20 bytes.
  const std::vector<std::uint8_t> truncated(bytes().begin(), bytes().begin() + 20);
  EXPECT_FALSE(EmbeddedAssets::parse(truncated));
}

TEST(EmbeddedAssetsWithoutIndexHtml, UnknownPathsFindNothing) {
  // A valid blob without files: parse accepts it, and the usual fallback has no index.html to
  // give.
  const std::vector<std::uint8_t> empty{'O', 'M', 'B', 'A', 0, 0, 0, 0};
  const auto assets = EmbeddedAssets::parse(empty);
  ASSERT_TRUE(assets);
  EXPECT_FALSE(assets->resolve("/app"));
}

// The last extension decides, in either letter case, so big.js.br is Brotli data and not
// JavaScript. A name without an extension gets the generic binary type.
TEST(ContentTypes, FollowTheExtension) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"index.html", "text/html; charset=utf-8"},
      {"assets/a.js", "text/javascript; charset=utf-8"},
      {"assets/a.css", "text/css; charset=utf-8"},
      {"version.json", "application/json"},
      {"logo.SVG", "image/svg+xml"},
      {"fonts/Inter.WOFF2", "font/woff2"},
      {"third-party-notices.txt", "text/plain; charset=utf-8"},
      {"assets/big.js.br", "application/x-brotli"},
      {"blob", "application/octet-stream"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(content_type_for(path), expected) << path;
}

}  // namespace
}  // namespace ombry::shell::webkit
