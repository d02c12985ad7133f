// Page cache and local page edits: stored rows, returned records and queue entries, byte for byte,
// on a real database file behind the command runner.
#include <gtest/gtest.h>

#include <regex>

#include "lib/unicode_lower.h"
#include "test_support.h"

namespace ombry {
namespace {

using testing::answer_json;
using testing::answer_text;
using testing::error_of;
using testing::expect_null;
using testing::TestApp;
using Rows = std::vector<std::vector<std::string>>;

// Leaves out content, position, icon and parent_id on purpose: several tests depend on these
// members being absent from the reply.
Json page(const std::string& id, const std::string& title = "Title", const std::string& workspace = "w1") {
  return {{"id", id},
          {"workspace_id", workspace},
          {"title", title},
          {"created_by", "u1"},
          {"created_at", "2026-01-01T00:00:00Z"},
          {"updated_at", "2026-01-02T00:00:00Z"}};
}

// The command takes the page as JSON text inside its arguments, hence dump().
Answer cache_page(TestApp& app, const Json& value) { return app.invoke("cache_page", {{"page", value.dump()}}); }
Answer cache_pages(TestApp& app, const Json& list) { return app.invoke("cache_pages", {{"pages", list.dump()}}); }
Json cached(TestApp& app, const std::string& id) {
  return answer_json(app.invoke("get_cached_page", {{"page_id", id}}));
}

// Ordered by id so that tests can compare whole sequences and take back() as the newest entry.
Rows queue(TestApp& app) {
  return app.query("SELECT operation, entity_type, entity_id, payload FROM sync_queue ORDER BY id");
}

TEST(PageCache, RecordTextIsExact) {
  TestApp app;
  Json full = page("p1", "Plan");
  // Two members must have no effect: "dirty" is the store's own mark and stays 0, and "unknown"
  // does not appear in the returned record.
  full.update({{"parent_id", "p0"},
               {"icon", "📄"},
               {"cover_image", "c.png"},
               {"content", {{"type", "doc"}, {"attrs", {{"b", 1}, {"a", 2.5}}}}},
               {"position", 3},
               {"page_type", "database"},
               {"page_width", "full"},
               {"locked_by", "u2"},
               {"locked_at", "2026-01-03T00:00:00Z"},
               {"locked_by_name", "Ann"},
               {"dirty", 1},
               {"unknown", true}});
  expect_null(cache_page(app, full));
  // Compared as text to fix the key order as well as the values: keys come sorted, inside content
  // too, and the position sent as 3 returns as 3.0.
  EXPECT_EQ(answer_text(app.invoke("get_cached_page", {{"page_id", "p1"}})),
            R"({"content":{"attrs":{"a":2.5,"b":1},"type":"doc"},"cover_image":"c.png",)"
            R"("created_at":"2026-01-01T00:00:00Z","created_by":"u1","icon":"📄","id":"p1",)"
            R"("locked_at":"2026-01-03T00:00:00Z","locked_by":"u2","locked_by_name":"Ann","page_type":"database",)"
            R"("page_width":"full","parent_id":"p0","position":3.0,"title":"Plan",)"
            R"("updated_at":"2026-01-02T00:00:00Z","workspace_id":"w1"})");
  EXPECT_EQ(app.query("SELECT dirty FROM pages"), (Rows{{"0"}}));
}

TEST(PageCache, MembersOfOtherKindsTakeTheirDefaults) {
  TestApp app;
  // Arguments that are valid JSON but no object are accepted as a page with nothing set, and
  // members of the wrong kind count as absent. So "position":"2" gives 0.0, not 2.0.
  struct Case {
    const char* text;  // the page argument as sent
    const char* expected_position;
  } const cases[] = {
      {R"([1,2])", "0.0"},
      {R"(5)", "0.0"},
      {R"({"id":"p","position":"2","title":7,"parent_id":3,"page_type":null})", "0.0"},
      {R"({"id":"p","position":2})", "2.0"},
      {R"({"id":"p","position":2.5e0})", "2.5"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(app.invoke("cache_page", {{"page", c.text}})) << c.text;
    // Without an object there is no id to read, so the row is stored under the empty id.
    const std::string id = Json::parse(c.text).is_object() ? "p" : "";
    const Json record = cached(app, id);
    // Compared as text, since 2 and 2.0 would be equal as JSON numbers.
    EXPECT_EQ(record["position"].dump(), c.expected_position) << c.text;
    EXPECT_EQ(record["title"], "") << c.text;
    EXPECT_EQ(record["page_type"], "document") << c.text;
    EXPECT_EQ(record["page_width"], "lg") << c.text;
    EXPECT_TRUE(record["parent_id"].is_null()) << c.text;
    EXPECT_EQ(record["content"], Json::object()) << c.text;
  }
  // The five cases leave two rows, because later ones replace earlier ones with the same id.
  // Content is NULL in the table even though the record shows an empty object.
  EXPECT_EQ(app.query("SELECT id, content IS NULL, workspace_id FROM pages ORDER BY id"),
            (Rows{{"", "1", ""}, {"p", "1", ""}}));
}

// Content has separate outcomes: absent keeps what is cached, an explicit null replaces it, and
// stored text that does not parse reads as an empty object.
TEST(PageCache, ContentAbsentNullAndInvalid) {
  TestApp app;
  Json with_content = page("p1");
  with_content["content"] = {{"type", "doc"}};
  expect_null(cache_page(app, with_content));
  EXPECT_EQ(cached(app, "p1")["content"], (Json{{"type", "doc"}}));

  // A list reply, or any other reply without content, keeps the cached content and takes the rest.
  expect_null(cache_pages(app, Json::array({page("p1", "Renamed")})));
  EXPECT_EQ(cached(app, "p1")["content"], (Json{{"type", "doc"}}));
  EXPECT_EQ(cached(app, "p1")["title"], "Renamed");
  expect_null(cache_page(app, page("p1", "Renamed again")));
  EXPECT_EQ(cached(app, "p1")["content"], (Json{{"type", "doc"}}));
  EXPECT_EQ(app.query("SELECT title, content FROM pages"), (Rows{{"Renamed again", R"({"type":"doc"})"}}));
  // A page first seen in a list has no content until a full reply brings it.
  expect_null(cache_pages(app, Json::array({page("p2")})));
  // The column was left unset, and the record presents that as an empty object instead of null.
  EXPECT_EQ(cached(app, "p2")["content"], Json::object());

  Json null_content = page("p1");
  null_content["content"] = nullptr;
  expect_null(cache_page(app, null_content));
  EXPECT_TRUE(cached(app, "p1")["content"].is_null());
  // An explicit null is stored as the JSON text null, not as SQL NULL; that is how a later read
  // tells it from content that was not sent.
  EXPECT_EQ(app.query("SELECT content FROM pages WHERE id = 'p1'"), (Rows{{"null"}}));

  // Damages the stored text directly. The read must still succeed, so one bad column does not make
  // the page unreachable.
  app.query("UPDATE pages SET content = '{not json'");
  EXPECT_EQ(cached(app, "p1")["content"], Json::object());
}

TEST(PageCache, CachingOverADirtyPageReplacesItAndKeepsItsQueueEntries) {
  TestApp app;
  // Creating and then editing a page locally makes it dirty and leaves one queue entry for each
  // step.
  ASSERT_TRUE(
      app.invoke("create_page_locally",
                 {{"page_id", "p1"}, {"workspace_id", "w1"}, {"title", "Local"}, {"icon", ""}, {"created_by", "u1"}}));
  ASSERT_TRUE(app.invoke("update_page_locally", {{"page_id", "p1"}, {"params", R"({"title":"Edited"})"}}));
  EXPECT_EQ(app.query("SELECT dirty FROM pages"), (Rows{{"1"}}));
  // The cached copy wins over the local edit and resets dirty, but the queue is separate, and both
  // entries must survive.
  expect_null(cache_page(app, page("p1", "From service")));
  EXPECT_EQ(app.query("SELECT title, dirty FROM pages"), (Rows{{"From service", "0"}}));
  EXPECT_EQ(app.query("SELECT operation FROM sync_queue ORDER BY id"), (Rows{{"createPage"}, {"updatePage"}}));
}

TEST(PageCache, ListStopsAtTheFirstFailingElementKeepingTheEarlierOnes) {
  TestApp app;
  // The trigger makes the third insert fail inside SQLite; its message is expected back as the
  // command's error, unchanged.
  app.query(
      "CREATE TRIGGER refuse_p3 BEFORE INSERT ON pages WHEN NEW.id = 'p3' "
      "BEGIN SELECT RAISE(ABORT, 'page refused'); END");
  const Json list = Json::array({page("p1"), page("p2"), page("p3"), page("p4")});
  EXPECT_EQ(error_of(cache_pages(app, list)), "page refused");
  // p1 and p2 stay because the list is not rolled back as a whole, and p4 is missing because the
  // loop stopped at p3.
  EXPECT_EQ(app.query("SELECT id FROM pages ORDER BY id"), (Rows{{"p1"}, {"p2"}}));

  // The connection is usable afterwards: no transaction was left open.
  expect_null(cache_page(app, page("p9")));
  // Three rows: p1 and p2 from the broken list, plus p9.
  EXPECT_EQ(app.query("SELECT count(*) FROM pages"), (Rows{{"3"}}));
}

TEST(PageCache, ListArgumentMustBeAnArray) {
  TestApp app;
  expect_null(cache_page(app, page("keep")));
  // An empty list is valid and must not be taken as a request to remove the pages already cached.
  expect_null(app.invoke("cache_pages", {{"pages", "[]"}}));
  // Three of these are valid JSON of the wrong kind, among them a string that merely contains
  // "[]"; the last is an array without its end. The error has to give a position for both sorts.
  for (const char* bad : {R"({"id":"p1"})", "5", "\"[]\"", "[{\"id\":\"p1\"}"}) {
    const std::string error = error_of(app.invoke("cache_pages", {{"pages", bad}}));
    EXPECT_NE(error.find("line 1"), std::string::npos) << bad << ": " << error;
    EXPECT_NE(error.find("column"), std::string::npos) << bad << ": " << error;
  }
  EXPECT_EQ(app.query("SELECT id FROM pages"), (Rows{{"keep"}}));
}

TEST(PageCache, InvalidJsonArgumentsChangeNothing) {
  TestApp app;
  expect_null(cache_page(app, page("p1")));
  ASSERT_TRUE(
      app.invoke("create_page_locally",
                 {{"page_id", "p2"}, {"workspace_id", "w1"}, {"title", "T"}, {"icon", ""}, {"created_by", "u1"}}));
  // Folds both tables into a single row: id, title, dirty and updated_at of the pages, and the
  // queue length. One comparison then shows any change, including a touched timestamp.
  const auto snapshot = [&] {
    return app.query(
        "SELECT (SELECT group_concat(id || title || dirty || updated_at) FROM pages), "
        "(SELECT count(*) FROM sync_queue)");
  };
  const auto before = snapshot();
  // An empty params text is an error and does not stand for "{}". The two cases with 1e400 are
  // well-formed, but the number is too large for a double.
  struct Case {
    const char* command;
    Json args;
  } const cases[] = {
      {"cache_page", {{"page", "{\"id\":\"p1\",}"}}},
      {"cache_pages", {{"pages", "[{\"id\":\"p1\"},"}}},
      {"update_page_locally", {{"page_id", "p1"}, {"params", "{title: 1}"}}},
      {"update_page_locally", {{"page_id", "p1"}, {"params", ""}}},
      {"cache_page", {{"page", R"({"id":"p1","position":1e400})"}}},
      {"cache_pages", {{"pages", R"([{"id":"p1","position":1e400}])"}}},
  };
  for (const auto& c : cases) {
    const std::string error = error_of(app.invoke(c.command, c.args));
    // Syntax errors name a line and column, whereas the out-of-range number is reported as an
    // overflow, so either wording is accepted.
    EXPECT_TRUE(error.find("line 1, column") != std::string::npos || error.find("number overflow") != std::string::npos)
        << c.command << ": " << error;
  }
  EXPECT_EQ(snapshot(), before);
}

TEST(PageCache, ReadsOfMissingAndUnreadableRows) {
  TestApp app;
  // A single read of an unknown page is an error, while a list for a workspace without pages is
  // simply empty.
  EXPECT_EQ(error_of(app.invoke("get_cached_page", {{"page_id", "nope"}})), "Query returned no rows");
  EXPECT_EQ(answer_text(app.invoke("get_cached_pages", {{"workspace_id", "w1"}})), "[]");

  // b gets the lower position although a is first by id and in the list, so the expected order b,
  // a can only come from position.
  Json a = page("a"), b = page("b"), other = page("o", "Other", "w2");
  a["position"] = 2;
  b["position"] = 1;
  expect_null(cache_pages(app, Json::array({a, b, other, page("bad")})));
  // SQLite keeps text that does not look like a number even in a REAL column. The list leaves such
  // a row out and returns the others, while a direct read of it fails.
  app.query("UPDATE pages SET position = 'x' WHERE id = 'bad'");  // a REAL read fails on text
  const Json list = answer_json(app.invoke("get_cached_pages", {{"workspace_id", "w1"}}));
  // Fatal, because the next lines index into the list. The page of w2 and the unreadable one are
  // both left out.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], "b");
  EXPECT_EQ(list[1]["id"], "a");
  EXPECT_FALSE(app.invoke("get_cached_page", {{"page_id", "bad"}}));
}

TEST(PageSearch, LowerCasingTakesTheFullUnicodeRules) {
  // Lower-casing cannot go one code point at a time: U+0130 becomes two, and a capital sigma
  // depends on whether it ends the word.
  struct Case {
    const char* text;
    const char* lower;
  } const cases[] = {
      {"", ""},
      {"ABC xyz_%", "abc xyz_%"},
      {"ÉCOLE", "école"},
      {"\u0130", "i\u0307"},                                     // dotted capital I: two code points
      {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},  // final sigma
      {"\u03A3\u0391", "\u03C3\u03B1"},                          // sigma not at the end
      {"ǅ", "ǆ"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower_unicode(c.text), c.lower) << c.text;
}

// Keeps the titles in the order of the answer, so callers check the ranking along with the
// matches.
std::vector<std::string> hit_titles(TestApp& app, const std::string& query, const std::string& workspace = "w1") {
  const Json hits = answer_json(app.invoke("search_cached_pages", {{"workspace_id", workspace}, {"query", query}}));
  std::vector<std::string> titles;
  for (const auto& hit : hits) titles.push_back(hit["title"]);
  return titles;
}

TEST(PageSearch, PatternRulesAndOrder) {
  TestApp app;
  Json list = Json::array();
  for (const char* title : {"alpha", "Zeta", "Écoute", "éclair", "", "50% off", "beta"}) {
    // The id is built from the title to keep the rows distinct; the page with the empty title gets
    // "id-".
    list.push_back(page(std::string("id-") + title, title));
  }
  // The same title in another workspace: if the filter failed, "alpha" would be listed twice for
  // w1.
  list.push_back(page("other", "alpha", "w2"));
  expect_null(cache_pages(app, list));

  using Titles = std::vector<std::string>;
  // The query works as a LIKE pattern found anywhere in the title, with its own wildcards active:
  // "_" needs one character and so skips the empty title, and "a_p" finds "alp" in alpha. The
  // query is folded by full Unicode rules but the title by SQLite's ASCII-only LOWER, so "écoute"
  // misses "Écoute", whose É stays a capital.
  struct Case {
    const char* query;
    Titles expected;
  } const cases[] = {
      {"", {"", "50% off", "Zeta", "alpha", "beta", "Écoute", "éclair"}},  // byte order
      {"_", {"50% off", "Zeta", "alpha", "beta", "Écoute", "éclair"}},
      {"ZETA", {"Zeta"}},
      {"ta", {"Zeta", "beta"}},
      {"écoute", {}},  // LOWER leaves the title's É as it is
      {"ÉCOUTE", {}},
      {"coute", {"Écoute"}},
      {"ÉCLAIR", {"éclair"}},  // the query is folded by the full rules
      {"0%o", {"50% off"}},
      {"a_p", {"alpha"}},
      {"missing", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(hit_titles(app, c.query), c.expected) << "query " << c.query;

  // Fixes the full shape of a hit: headline is empty and rank is 0.0, and both are still present
  // in the record.
  EXPECT_EQ(answer_text(app.invoke("search_cached_pages", {{"workspace_id", "w2"}, {"query", "ALP"}})),
            R"([{"headline":"","icon":"","id":"other","rank":0.0,"title":"alpha","workspace_id":"w2"}])");
}

TEST(PageSearch, AtMostFiftyHitsByTitle) {
  TestApp app;
  Json list = Json::array();
  // Inserted from 59 down to 0, so insertion order would put Note 59 first.
  for (int i = 59; i >= 0; --i) {
    // Padding to two digits makes the order of the titles agree with the order of the numbers.
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    list.push_back(page("p" + n, "Note " + n));
  }
  expect_null(cache_pages(app, list));
  const auto titles = hit_titles(app, "note");
  ASSERT_EQ(titles.size(), 50u);
  // First Note 00 and last Note 49 show that the sort comes before the cut to 50; cutting first
  // would lose some of the low numbers.
  EXPECT_EQ(titles.front(), "Note 00");
  EXPECT_EQ(titles.back(), "Note 49");
}

// Local times carry the offset +00:00, not the Z of the cached sample pages, and a fraction of 3,
// 6 or 9 digits or none at all.
const std::regex kTimestamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");

TEST(PageEdits, CreateWritesADirtyEmptyPageAndItsEntry) {
  TestApp app;
  // The first case omits parent_id and the second sends null; both must queue "parent_id":null.
  // The third passes a real parent through to the record and the payload.
  struct Case {
    Json args;
    const char* payload;
  } const cases[] = {
      {{{"page_id", "n1"}, {"workspace_id", "w1"}, {"title", "New"}, {"icon", "📄"}, {"created_by", "u1"}},
       R"({"icon":"📄","parent_id":null,"title":"New","workspace_id":"w1"})"},
      {{{"page_id", "n2"},
        {"workspace_id", "w1"},
        {"title", "Child \"q\""},
        {"icon", ""},
        {"parent_id", nullptr},
        {"created_by", "u1"}},
       R"({"icon":"","parent_id":null,"title":"Child \"q\"","workspace_id":"w1"})"},
      {{{"page_id", "n3"},
        {"workspace_id", "w1"},
        {"title", "Sub"},
        {"icon", ""},
        {"parent_id", "n1"},
        {"created_by", "u1"}},
       R"({"icon":"","parent_id":"n1","title":"Sub","workspace_id":"w1"})"},
  };
  for (const auto& c : cases) {
    const Json record = answer_json(app.invoke("create_page_locally", c.args));
    const std::string id = c.args["page_id"];
    EXPECT_EQ(record["id"], id);
    EXPECT_EQ(record["parent_id"], c.args.value("parent_id", Json(nullptr)));
    EXPECT_EQ(record["position"].dump(), "0.0");
    EXPECT_EQ(record["page_type"], "document");
    EXPECT_EQ(record["page_width"], "lg");
    EXPECT_EQ(record["cover_image"], "");
    EXPECT_EQ(record["content"], Json::object());
    EXPECT_EQ(record["created_by"], "u1");
    // Both times must come from one reading of the clock; two readings could differ by a fraction
    // of a second.
    EXPECT_EQ(record["created_at"], record["updated_at"]);
    EXPECT_TRUE(std::regex_match(record["created_at"].get<std::string>(), kTimestamp)) << record["created_at"];
    // The new page is stored without content, as SQL NULL, although its record shows an empty
    // object.
    EXPECT_EQ(app.query("SELECT dirty, content IS NULL FROM pages WHERE id = '" + id + "'"), (Rows{{"1", "1"}}));
    // The page id is in entity_id and not in the payload, and created_by is in neither.
    EXPECT_EQ(queue(app).back(), (std::vector<std::string>{"createPage", "page", id, c.payload}));
  }
  // One identical row for each of the three cases: a new entry starts with no retries and no
  // error.
  EXPECT_EQ(app.query("SELECT retries, last_error IS NULL FROM sync_queue"), (Rows(3, {"0", "1"})));
}

// The page row is written before the queue entry and is not undone when the entry fails. The
// command then reports an error although the page exists, and the caller has to expect that.
TEST(PageEdits, CreateKeepsTheRowWhenTheEntryCannotBeAppended) {
  TestApp app;
  app.query("CREATE TRIGGER queue_full BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'queue full'); END");
  EXPECT_EQ(error_of(app.invoke(
                "create_page_locally",
                {{"page_id", "n1"}, {"workspace_id", "w1"}, {"title", "T"}, {"icon", ""}, {"created_by", "u1"}})),
            "queue full");
  EXPECT_EQ(app.query("SELECT id, dirty FROM pages"), (Rows{{"n1", "1"}}));
  // Deletion works in the same order: the page is gone although the command failed at the queue.
  EXPECT_EQ(error_of(app.invoke("delete_page_locally", {{"page_id", "n1"}})), "queue full");
  EXPECT_EQ(app.query("SELECT count(*) FROM pages"), (Rows{{"0"}}));
  EXPECT_EQ(app.query("SELECT count(*) FROM sync_queue"), (Rows{{"0"}}));
}

TEST(PageEdits, UpdateSetsOnlyWhatItsParamsName) {
  TestApp app;
  Json base = page("p1", "Old");
  // These values differ from what the expected results would be by default, so a member that was
  // reset by mistake shows up.
  base.update(
      {{"parent_id", "p0"}, {"icon", "i"}, {"content", {{"k", 1}}}, {"position", 4}, {"page_type", "document"}});
  // A member counts only if it has the right kind, so a numeric title or a text position is
  // ignored. Parent and content differ on null: "parent_id":null changes nothing, and only
  // clear_parent set to true removes the parent, even when parent_id is also given. For content,
  // null is a value like any other. The members page_type and locked_by cannot be changed here.
  struct Case {
    const char* params;
    Json expected;  // members of the record after the update
  } const cases[] = {
      {R"({})", {{"title", "Old"}, {"parent_id", "p0"}, {"position", 4.0}}},
      {R"({"page_type":"database","locked_by":"x","other":1})", {{"page_type", "document"}, {"locked_by", nullptr}}},
      {R"({ "title" : "A", "clear_parent": true, "parent_id": "p9" })", {{"title", "A"}, {"parent_id", nullptr}}},
      {R"({"parent_id":"p9","clear_parent":false})", {{"parent_id", "p9"}}},
      {R"({"parent_id":null})", {{"parent_id", "p0"}}},
      {R"({"clear_parent":1})", {{"parent_id", "p0"}}},
      {R"({"title":5,"icon":"★","cover_image":"c","page_width":"full"})",
       {{"title", "Old"}, {"icon", "★"}, {"cover_image", "c"}, {"page_width", "full"}}},
      {R"({"position":2})", {{"position", 2.0}}},
      {R"({"position":"2"})", {{"position", 4.0}}},
      {R"({"content":{"z":1,"a":[true]}})", {{"content", {{"a", {true}}, {"z", 1}}}}},
      {R"({"content":null})", {{"content", nullptr}}},
      {R"({"content":"text"})", {{"content", "text"}}},
  };
  for (const auto& c : cases) {
    // Each case starts from the same clean page and an empty queue; otherwise the dirty mark and
    // the entries of earlier cases would satisfy or spoil the checks.
    app.query("DELETE FROM pages");
    app.query("DELETE FROM sync_queue");
    expect_null(cache_page(app, base));
    const Json record = answer_json(app.invoke("update_page_locally", {{"page_id", "p1"}, {"params", c.params}}));
    for (const auto& [key, value] : c.expected.items()) {
      // Compared as text so that 4.0 does not pass for 4.
      EXPECT_EQ(record[key].dump(), value.dump()) << c.params << " / " << key;
    }
    // Holds for "{}" too: an update that sets nothing still renews the time, marks the page dirty
    // and queues an entry.
    EXPECT_NE(record["updated_at"], "2026-01-02T00:00:00Z") << c.params;
    EXPECT_TRUE(std::regex_match(record["updated_at"].get<std::string>(), kTimestamp));
    EXPECT_EQ(record["created_at"], "2026-01-01T00:00:00Z");
    EXPECT_EQ(app.query("SELECT dirty FROM pages"), (Rows{{"1"}}));
    // The queue keeps the original text with its spacing and even the members that were ignored,
    // so it must not be rebuilt from the parsed value.
    EXPECT_EQ(queue(app), (Rows{{"updatePage", "page", "p1", c.params}})) << "payload is the text as received";
  }
}

TEST(PageEdits, UpdateOfAMissingPageQueuesAndFailsOnReadBack) {
  TestApp app;
  // Updating no row is not an error in SQL, so the command goes on to queue the entry and fails
  // only when it reads the record back. The entry stays.
  EXPECT_EQ(error_of(app.invoke("update_page_locally", {{"page_id", "ghost"}, {"params", R"({"title":"x"})"}})),
            "Query returned no rows");
  EXPECT_EQ(queue(app), (Rows{{"updatePage", "page", "ghost", R"({"title":"x"})"}}));
  EXPECT_EQ(app.query("SELECT count(*) FROM pages"), (Rows{{"0"}}));
}

TEST(PageEdits, FailedUpdateQueuesNothing) {
  TestApp app;
  expect_null(cache_page(app, page("p1")));
  // The trigger rejects the update itself, the step before queueing, so neither an entry nor a
  // dirty mark may remain.
  app.query("CREATE TRIGGER locked BEFORE UPDATE ON pages BEGIN SELECT RAISE(ABORT, 'page is locked'); END");
  EXPECT_EQ(error_of(app.invoke("update_page_locally", {{"page_id", "p1"}, {"params", R"({"title":"x"})"}})),
            "page is locked");
  EXPECT_EQ(app.query("SELECT count(*) FROM sync_queue"), (Rows{{"0"}}));
  EXPECT_EQ(app.query("SELECT title, dirty FROM pages"), (Rows{{"Title", "0"}}));
}

TEST(PageEdits, DeleteQueuesWhetherOrNotThePageWasCached) {
  TestApp app;
  // The child points at the page to be deleted, to show that deletion does not reach down the
  // tree.
  Json child = page("child");
  child["parent_id"] = "p1";
  expect_null(cache_pages(app, Json::array({page("p1"), child})));
  expect_null(app.invoke("delete_page_locally", {{"page_id", "p1"}}));
  // This page is not in the table, yet the command succeeds and queues its entry like any other.
  expect_null(app.invoke("delete_page_locally", {{"page_id", "never-cached"}}));
  // The child stays and keeps the parent_id of the deleted page, so code reading the cache must
  // expect parents that are not there.
  EXPECT_EQ(app.query("SELECT id, parent_id FROM pages"), (Rows{{"child", "p1"}}));
  EXPECT_EQ(queue(app), (Rows{{"deletePage", "page", "p1", "{}"}, {"deletePage", "page", "never-cached", "{}"}}));
}

}  // namespace
}  // namespace ombry
