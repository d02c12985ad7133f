// The ombry-local scheme on a real data directory: id parsing, rows, the pending fallback and
// the not-found answer.
#include <gtest/gtest.h>

#include "file_cache_test_support.h"
#include "file_cache/file_io.h"
#include "file_cache/utf8_text.h"
#include "protocol/file_response_policy.h"
#include "protocol/local_file_scheme.h"
#include "test_support.h"

namespace ombry {
namespace {

using protocol::handle_local_file_request;
using shell::Headers;
using shell::SchemeResponse;
using testing::TestApp;
using testing::write_file;

// The tests compare this list with EXPECT_EQ as a whole, so a 404 that also carried an
// Access-Control-Allow-Origin or nosniff header would fail.
const Headers kNotFoundHeaders = {{"Content-Type", "text/plain"}};

// A served file: readable by the app origin only, never sniffed into another type; types that can
// run script are sandboxed.
Headers served(const std::string& type) {
  // Comparison is by position as well as content, so the handler has to emit these headers in
  // exactly this order.
  return {{"Content-Type", type},
          {"Access-Control-Allow-Origin", "ombry://localhost"},
          {"X-Content-Type-Options", "nosniff"}};
}
Headers sandboxed(const std::string& type) {
  // The policy is appended after the three shared headers; a handler that put it first would fail
  // the comparison.
  Headers headers = served(type);
  headers.emplace_back("Content-Security-Policy", "sandbox");
  return headers;
}

// A body that cannot be read turns into a marker text, so the caller's EXPECT_EQ fails with a
// readable message instead of an exception.
std::string body_of(const SchemeResponse& response) { return shell::response_bytes(response).value_or("<unreadable>"); }

// Sends no Origin header at all, which the handler accepts; tests about origins call the handler
// directly to pass headers of their own.
SchemeResponse request(const TestApp& app, const std::string& uri) {
  return handle_local_file_request(app.app(), {.uri = uri, .method = "GET", .headers = {}});
}

// Each test gets a fresh app with three starting points: img1 has a row and a file, T1 has only a
// pending file, and T2 has a pending file and a row.
class LocalScheme : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so no test runs on a half-filled store.
  void SetUp() override {
    // "\x89PNG" + bytes: a cached image, and pending uploads with and without rows.
    ASSERT_TRUE(app_.invoke("cache_file_data", {{"file_id", "img1"},
                                                {"data_base64", "iVBORwABAg=="},
                                                {"filename", "p.png"},
                                                {"content_type", "image/png"},
                                                {"server_url", "https://s/img1"}})
                    .has_value());
    ASSERT_TRUE(
        app_.invoke(
                "save_pending_upload",
                {{"temp_id", "T1"}, {"data_base64", "dDE="}, {"filename", "shot.png"}, {"content_type", "image/png"}})
            .has_value());
    // The upper-case extension matters: Requests later asks for T2.pdf and expects to find this
    // upload.
    ASSERT_TRUE(app_.invoke("save_pending_upload", {{"temp_id", "T2"},
                                                    {"data_base64", "dDI="},
                                                    {"filename", "doc.PDF"},
                                                    {"content_type", "application/pdf"}})
                    .has_value());
    // Only the row goes and the pending file stays, so T1 can be answered through the pending
    // fallback alone.
    app_.query("DELETE FROM cached_files WHERE id = 'T1'");
    // Serving a row changes cached_at, so this old time works as a mark: a test that still finds
    // it knows the row was not touched. It has to come after the saves, which create the rows.
    app_.query("UPDATE cached_files SET cached_at = '2000-01-01 00:00:00'");
  }
  // at() throws when there is no such row, which gtest reports as a failure. The id is pasted into
  // the SQL text, so it must not hold a quote.
  std::string cached_at(const std::string& id) {
    return app_.query("SELECT cached_at FROM cached_files WHERE id = '" + id + "'").at(0).at(0);
  }
  TestApp app_;
};

TEST_F(LocalScheme, Requests) {
  const std::filesystem::path pending = app_.data_dir() / "files" / "pending";
  // Files written straight into the pending directory have no row. T3raw has no extension, so a
  // request for T3 matches by prefix and falls back to the sandboxed octet-stream type.
  write_file(pending / "T3raw", "t3");
  // Requested as A: the type must come from the extension without regard to case.
  write_file(pending / "A.JPG", "a");
  // The length is given because the bytes include a zero; built from the literal alone, the string
  // would end after "PNG". The zero also shows that the body is not cut short on its way.
  const std::string png("\x89PNG\x00\x01\x02", 7);
  // Slashes before the id are optional and may repeat, but a query or a trailing slash makes the
  // id match nothing. An empty id has to be refused explicitly, as an empty prefix would match any
  // pending file. T2.pdf is no row id, so it is found among the pending names although T2 has a
  // row.
  struct Case {
    const char* uri;
    int status;
    Headers headers;
    std::string body;
  } const cases[] = {
      {"ombry-local://localhost/img1", 200, served("image/png"), png},
      {"ombry-local://localhost//img1", 200, served("image/png"), png},
      {"ombry-local://localhost///img1", 200, served("image/png"), png},
      {"ombry-local://localhostimg1", 200, served("image/png"), png},
      {"ombry-local://localhost/img1?v=1", 404, kNotFoundHeaders, "not found"},
      {"ombry-local://localhost/img1/", 404, kNotFoundHeaders, "not found"},
      {"ombry-local://other/img1", 404, kNotFoundHeaders, "not found"},
      {"ombry-local://localhost/", 404, kNotFoundHeaders, "not found"},
      {"ombry-local://localhost", 404, kNotFoundHeaders, "not found"},
      {"ombry-local://localhost/%69mg1", 404, kNotFoundHeaders, "not found"},    // escapes are not decoded
      {"ombry-local://localhost/T1", 200, served("image/png"), "t1"},            // pending file without a row
      {"ombry-local://localhost/T2.pdf", 200, served("application/pdf"), "t2"},  // a stored name
      {"ombry-local://localhost/T3", 200, sandboxed("application/octet-stream"), "t3"},
      {"ombry-local://localhost/A", 200, served("image/jpeg"), "a"},
      {"ombry-local://localhost/T9", 404, kNotFoundHeaders, "not found"},
  };
  // The checks are non-fatal and labelled with the URI, so one wrong case does not hide the ones
  // after it.
  for (const auto& c : cases) {
    const SchemeResponse response = request(app_, c.uri);
    EXPECT_EQ(response.status, c.status) << c.uri;
    EXPECT_EQ(response.headers, c.headers) << c.uri;
    EXPECT_EQ(body_of(response), c.body) << c.uri;
  }
}

// Only the app origin reads local files: any other origin gets the answer of a missing id, for
// cached files and pending uploads alike, and the row is not marked used.
TEST_F(LocalScheme, RequestsOfAnotherOriginAreNotFound) {
  // The header name is matched in any case, but the value must equal the app origin exactly: a
  // trailing slash, a longer host or an empty value is refused. A missing Origin header is
  // accepted, so absent and empty are different cases.
  struct Case {
    const char* uri;
    Headers headers;
    int status;
  } const cases[] = {
      {"ombry-local://localhost/img1", {}, 200},
      {"ombry-local://localhost/img1", {{"Origin", "ombry://localhost"}}, 200},
      {"ombry-local://localhost/T1", {{"Origin", "ombry://localhost"}}, 200},
      {"ombry-local://localhost/img1", {{"Accept", "*/*"}, {"origin", "ombry://localhost"}}, 200},
      {"ombry-local://localhost/img1", {{"Origin", "https://embed.example"}}, 404},
      {"ombry-local://localhost/img1", {{"origin", "https://embed.example"}}, 404},
      {"ombry-local://localhost/img1", {{"Origin", "null"}}, 404},                     // a sandboxed document
      {"ombry-local://localhost/img1", {{"Origin", "ombry-local://localhost"}}, 404},  // a cached document
      {"ombry-local://localhost/img1", {{"Origin", "ombry://localhost.example"}}, 404},
      {"ombry-local://localhost/img1", {{"Origin", "ombry://localhost/"}}, 404},
      {"ombry-local://localhost/img1", {{"Origin", ""}}, 404},
      {"ombry-local://localhost/T1", {{"Origin", "https://embed.example"}}, 404},  // the pending fallback
      {"ombry-local://localhost/T", {{"Origin", "https://embed.example"}}, 404},   // probing by prefix
  };
  for (const auto& c : cases) {
    const SchemeResponse response =
        handle_local_file_request(app_.app(), {.uri = c.uri, .method = "GET", .headers = c.headers});
    // The label shows the last header, which is the origin in each case that has one. The empty
    // check is needed because back() on an empty list is undefined.
    const std::string label = std::string(c.uri) + (c.headers.empty() ? "" : " " + c.headers.back().second);
    EXPECT_EQ(response.status, c.status) << label;
    if (c.status == 404) {
      EXPECT_EQ(response.headers, kNotFoundHeaders) << label;
      EXPECT_EQ(body_of(response), "not found") << label;
    }
  }
  // The accepted requests in the table have already marked img1 as used, so the old time is put
  // back before checking that a refused request leaves it alone.
  app_.query("UPDATE cached_files SET cached_at = '2000-01-01 00:00:00'");
  // The answer is dropped on purpose: the table covers the same request, and only its effect on
  // the row matters here.
  handle_local_file_request(
      app_.app(),
      {.uri = "ombry-local://localhost/img1", .method = "GET", .headers = {{"Origin", "https://embed.example"}}});
  EXPECT_EQ(cached_at("img1"), "2000-01-01 00:00:00");
}

// Types that can run script come sandboxed, so that a cached document opened at the top level
// has no origin of its own to read its neighbours with.
TEST_F(LocalScheme, ScriptCapableTypesAreSandboxed) {
  // The rule lists inert types and sandboxes the rest, which is why JSON, octet-stream and an
  // empty type are sandboxed too. Letter case and parameters do not change the verdict:
  // "Image/PNG" and "text/plain; charset=utf-8" are inert, while SVG with a charset is still
  // sandboxed.
  struct Case {
    const char* filename;
    const char* content_type;
    bool sandboxed;
  } const cases[] = {
      {"page.html", "text/html", true},
      {"drawing.svg", "image/svg+xml", true},
      {"feed.xml", "application/xml", true},
      {"feed.xml", "text/xml", true},
      {"style.xsl", "application/xslt+xml", true},
      {"page.xhtml", "application/xhtml+xml", true},
      {"data.json", "application/json", true},
      {"blob.bin", "application/octet-stream", true},
      {"odd", "", true},
      {"photo.jpg", "image/jpeg", false},
      {"shot.PNG", "Image/PNG", false},
      {"clip.mp4", "video/mp4", false},
      {"song.mp3", "audio/mpeg", false},
      {"notes.txt", "text/plain; charset=utf-8", false},
      {"doc.pdf", "application/pdf", false},
      {"svg-in-disguise.svg", "image/svg+xml; charset=utf-8", true},
  };
  for (const auto& c : cases) {
    // The same id is cached again for each case, so every round must replace the type stored by
    // the round before, and the request URI can stay the same.
    ASSERT_TRUE(app_.invoke("cache_file_data", {{"file_id", "typed"},
                                                {"data_base64", "PHA+"},
                                                {"filename", c.filename},
                                                {"content_type", c.content_type},
                                                {"server_url", ""}}));
    const SchemeResponse response = request(app_, "ombry-local://localhost/typed");
    EXPECT_EQ(response.status, 200) << c.content_type;
    // The expected Content-Type is the stored text unchanged, so "Image/PNG" keeps its capitals
    // and the empty type is sent as an empty value.
    EXPECT_EQ(response.headers, c.sandboxed ? sandboxed(c.content_type) : served(c.content_type)) << c.content_type;
    // Checks the policy function against the same table, so that it and the handler cannot drift
    // apart.
    EXPECT_EQ(protocol::is_inert_content_type(c.content_type), !c.sandboxed) << c.content_type;
  }
}

TEST_F(LocalScheme, ServingARowMarksItUsed) {
  // Fatal, because a changed time would prove nothing if the file had not been served.
  ASSERT_EQ(request(app_, "ombry-local://localhost/img1").status, 200);
  EXPECT_NE(cached_at("img1"), "2000-01-01 00:00:00");
  // The stored-name fallback touches no row.
  ASSERT_EQ(request(app_, "ombry-local://localhost/T2.pdf").status, 200);
  // T2 does have a row, but the request named T2.pdf, which is not its id, so the row's time must
  // stay as SetUp left it.
  EXPECT_EQ(cached_at("T2"), "2000-01-01 00:00:00");
}

// The pending fallback is meant for ids without a row. Once a row is found, a missing file ends in
// 404, and a pending file whose name happens to start with the id must not take its place.
TEST_F(LocalScheme, RowWithoutItsFileIsNotFoundDespiteAPendingMatch) {
  // Removes the file behind the row's back; the row still points at it.
  std::filesystem::remove(app_.data_dir() / "files" / "img1.png");
  // This name starts with img1, so a prefix search would find it if the handler went on to the
  // fallback.
  write_file(app_.data_dir() / "files" / "pending" / "img1.png", "imposter");
  const SchemeResponse response = request(app_, "ombry-local://localhost/img1");
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.headers, kNotFoundHeaders);
  EXPECT_EQ(body_of(response), "not found");
  EXPECT_NE(cached_at("img1"), "2000-01-01 00:00:00");  // touched before the read failed
}

TEST_F(LocalScheme, StreamedFileIsTheOneServedEvenWhenReplacedMeanwhile) {
  const SchemeResponse response = request(app_, "ombry-local://localhost/img1");
  // Makes sure the body is a file still to be read and not bytes already in memory; otherwise the
  // replacement below would test nothing.
  ASSERT_TRUE(std::holds_alternative<shell::FileBodyPtr>(response.body));
  // Puts new content under the same name between the answer and the reading of its body.
  ASSERT_TRUE(file_cache::write_file_atomically(app_.data_dir() / "files" / "img1.png", "newer"));
  // The old bytes must come out, so the response has to hold on to the file it found when it
  // answered. Opening the path again at this point would give "newer".
  EXPECT_EQ(body_of(response), std::string("\x89PNG\x00\x01\x02", 7));
}

TEST_F(LocalScheme, RowPointingAtADirectoryIsNotFound) {
  std::filesystem::create_directory(app_.data_dir() / "files" / "folder");
  // local_path is taken relative to the files directory, so the row now leads to the directory
  // made above. POSIX systems let a directory be opened for reading, so a successful open alone
  // does not show that there is a file to serve.
  app_.query("UPDATE cached_files SET local_path = 'folder' WHERE id = 'img1'");
  EXPECT_EQ(request(app_, "ombry-local://localhost/img1").status, 404);
}

TEST_F(LocalScheme, ContentTypeThatCannotBeAHeaderIsNotFound) {
  // char(13, 10) is a carriage return and line feed. Sent as it is, the value would end the
  // Content-Type line and start a second header, so the whole request is answered with 404.
  app_.query("UPDATE cached_files SET content_type = 'image/png' || char(13, 10) || 'X-Injected: 1' WHERE id = 'img1'");
  EXPECT_EQ(request(app_, "ombry-local://localhost/img1").status, 404);
}

// A plain TEST, so the fixture's app is not created and no setup runs on this handle; the handler
// must answer without a database.
TEST(LocalSchemeWithoutState, NoPoolIsNotFound) {
  testing::TempDir dir;
  // The lambda holds dir by reference, so dir is declared first and outlives the handle.
  const shell::AppHandle app([&] { return std::expected<std::filesystem::path, std::string>(dir.path()); }, nullptr);
  const SchemeResponse response =
      handle_local_file_request(app, {.uri = "ombry-local://localhost/x", .method = "GET", .headers = {}});
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(body_of(response), "not found");
}

TEST(MimeTypes, ByLowerCasedExtension) {
  // An unlisted extension, an empty one as in "notes.", and a name without a dot all give
  // application/octet-stream. "png" alone is a name, not an extension.
  struct Case {
    const char* name;
    const char* type;
  } const cases[] = {
      {"A.JPG", "image/jpeg"},
      {"a.jpeg", "image/jpeg"},
      {"a.png", "image/png"},
      {"a.gif", "image/gif"},
      {"a.WebP", "image/webp"},
      {"a.svg", "image/svg+xml"},
      {"a.pdf", "application/pdf"},
      {"a.mp4", "video/mp4"},
      {"a.webm", "video/webm"},
      {"a.mp3", "audio/mpeg"},
      {"a.ogg", "audio/ogg"},
      {"a.txt", "text/plain"},
      {"a.HTM", "text/html"},
      {"a.html", "text/html"},
      {"a.json", "application/json"},
      {"a.zip", "application/zip"},
      {"a.tar.gz", "application/octet-stream"},
      {"README", "application/octet-stream"},
      {"notes.", "application/octet-stream"},
      {"png", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(protocol::mime_type_for_extension(c.name), c.type) << c.name;
}

}  // namespace
}  // namespace ombry

namespace ombry {
namespace {

TEST(PendingFileNames, IllFormedBytesBecomeReplacementCharacters) {
  // The second case is split into separate literals because "\xffb" would be read as a single hex
  // escape. Well-formed text, including two-byte and four-byte characters, must come back
  // unchanged.
  struct Case {
    std::string bytes;
    std::string text;
  } const cases[] = {
      {"T1.png", "T1.png"},
      {"a\xff"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a\xe2\x82", "a\xEF\xBF\xBD"},                            // truncated sequence: one
      {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate: three
      {"\xc3\xa9\xf0\x9f\x98\x80", "\xc3\xa9\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_cache::to_valid_utf8(c.bytes), c.text);
}

TEST_F(LocalScheme, PendingNameWithIllFormedBytesStillMatchesByPrefix) {
  // The bad byte sits between the requested prefix and the extension, so replacing it with U+FFFD
  // disturbs neither the match on T5 nor the type taken from .gif.
  write_file(app_.data_dir() / "files" / "pending" / "T5\xff.gif", "t5");
  const SchemeResponse response = request(app_, "ombry-local://localhost/T5");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.headers, served("image/gif"));
  EXPECT_EQ(body_of(response), "t5");
}

}  // namespace
}  // namespace ombry
