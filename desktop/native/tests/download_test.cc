// The updater's transfers against loopback servers: size limits, statuses, bodies cut short,
// redirects that may lead only to https, and certificates that the system does not trust.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "http_test_server.h"
#include "shell/updater/download.h"
#include "test_support.h"
#include "tls_test_server.h"

namespace ombry::shell::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ombry::testing::HttpTestServer;
using ombry::testing::TempDir;
using ombry::testing::TlsTestServer;

// Fetches prepared replies from loopback servers and checks that a download arrives whole or not
// at all. Each table case is fetched twice, once into memory and once into a file, and both ways
// must agree, down to the error text. After a failure the target file must not exist. The second
// test gives a path that cannot be written and expects the error before any request is sent.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(UpdaterDownload, KeepsOnlyAWholeAnswerWithinItsLimit) {
  HttpTestServer server;
  TlsTestServer untrusted;
  // The size shows up in the expected message for the body cut short, "1000 of 100000 bytes".
  const std::string body(100'000, 'p');
  server.set_reply("/p", {200, 0ms, body});
  server.set_reply("/short", {.body = body, .cut_after = 1000});
  server.set_reply("/gone", {404, 0ms, "gone"});
  // The relative address resolves against the plain http server, so following it would mean
  // leaving https out.
  server.set_reply("/moved", {.status = 302, .headers = {{"Location", "/p"}}});
  server.set_reply("/to-untrusted", {.status = 302, .headers = {{"Location", untrusted.url("/p")}}});
  struct Case {
    const char* name;
    std::string path;
    // The limit is inclusive: 100000 accepts this body and 99999 refuses it.
    std::size_t limit;
    std::optional<std::string> error;  // empty: the whole body arrives
  } const cases[] = {
      {"exactly the limit", "/p", body.size(), std::nullopt},
      {"one byte over the limit", "/p", body.size() - 1, "is larger than allowed"},
      {"cut short", "/short", body.size(), "failed: cut off after 1000 of 100000 bytes"},
      {"not found", "/gone", body.size(), "failed: HTTP 404"},
      {"redirect to http", "/moved", body.size(), "failed: redirect to a URL that is not https: " + server.url("/p")},
      {"redirect to an untrusted https server", "/to-untrusted", body.size(), "certificate"},
  };
  TempDir temp;
  for (const auto& c : cases) {
    const std::string url = server.url(c.path);
    const auto text = fetch_text(url, c.limit);
    // The name is the same in every case, so the file stored by the first, successful case must
    // also be gone after the failures that follow.
    const fs::path file = temp.path() / "package";
    const auto stored = fetch_to_file(url, file, c.limit);
    if (!c.error) {
      ASSERT_TRUE(text.has_value()) << c.name << ": " << text.error();
      ASSERT_TRUE(stored.has_value()) << c.name << ": " << stored.error();
      EXPECT_EQ(*text, body) << c.name;
      EXPECT_EQ(read_file(file), body) << c.name;
      continue;
    }
    ASSERT_FALSE(text.has_value()) << c.name;
    ASSERT_FALSE(stored.has_value()) << c.name;
    // rfind at position 0 is a prefix test: the message has to begin with the URL that was asked
    // for, even when a redirect failed.
    EXPECT_EQ(text.error().rfind("download of " + url + " ", 0), 0u) << c.name << ": " << text.error();
    EXPECT_NE(text.error().find(*c.error), std::string::npos) << c.name << ": " << text.error();
    EXPECT_EQ(stored.error(), text.error()) << c.name;
    EXPECT_FALSE(fs::exists(file)) << c.name;
  }
  // The certificate is refused during the TLS handshake, so the redirect target never gets an HTTP
  // request.
  EXPECT_EQ(untrusted.requests(), 0);
}

TEST(UpdaterDownload, AFileThatCannotBeWrittenIsAnError) {
  HttpTestServer server;
  server.set_reply("/p", {200, 0ms, "package"});
  const auto stored = fetch_to_file(server.url("/p"), "/nonexistent-dir/package", 100);
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error(), "cannot write /nonexistent-dir/package");
  // The target is opened before the network is used, so the server sees nothing.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace ombry::shell::updater
