// Page cache commands against their floors: the same SQLite work done directly.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "local_store/records.h"

namespace ombry::bench {
namespace {

// Compares three page cache operations, storing a list, reading it back and searching titles, with
// the same SQLite work done without the command layer. page_fields supplies ids and positions to
// the JSON arguments and to the direct inserts, so the two sides describe the same pages. The read
// and search benchmarks fill the table with floor_insert_pages before timing, while the write
// benchmarks store the same 10,000 ids in each iteration. The read floor rebuilds the command's
// answer and checks it once for equality; the search floor only steps through its rows.
constexpr int kPages = 10'000;
// The parameters are numbered in column order and floor_insert_pages binds them by number: 7 is
// content, 8 is position, 14 to 16 are the lock columns. dirty is fixed at 0.
constexpr const char* kUpsert =
    "INSERT OR REPLACE INTO pages (id, workspace_id, parent_id, title, icon, cover_image, content, position, "
    "page_type, page_width, created_by, created_at, updated_at, locked_by, locked_at, locked_by_name, dirty) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, 0)";
// The zero-based positions matter to floor_read_pages, and they differ from the order of its
// output: locked_by is 13 but is written after locked_at, which is 14.
constexpr const char* kList =
    "SELECT id, workspace_id, parent_id, title, icon, cover_image, content, position, page_type, page_width, "
    "created_by, created_at, updated_at, locked_by, locked_at, locked_by_name FROM pages WHERE workspace_id = ?1 "
    "ORDER BY position ASC";

struct PageFields {
  std::string id, title;
  double position;
};

PageFields page_fields(int i) {
  return {"page-" + std::to_string(i), "Page title number " + std::to_string(i), static_cast<double>(i)};
}

// The service's list reply: pages without content.
std::string pages_args(int count, int title_offset = 0) {
  Json pages = Json::array();
  for (int i = 0; i < count; ++i) {
    const auto f = page_fields(i);
    // Every tenth page, page-0 included, has no parent, and the others hang under page-0;
    // floor_insert_pages follows the same rule. title_offset moves only the number in the title:
    // with 5, page-0 is called Page title number 5 while its id and position stay.
    pages.push_back({{"id", f.id},
                     {"workspace_id", "ws-1"},
                     {"parent_id", i % 10 ? Json("page-0") : Json(nullptr)},
                     {"title", "Page title number " + std::to_string(i + title_offset)},
                     {"icon", "📄"},
                     {"cover_image", ""},
                     {"position", f.position},
                     {"page_type", "document"},
                     {"page_width", "lg"},
                     {"created_by", "user-1"},
                     {"created_at", "2026-01-01T00:00:00Z"},
                     {"updated_at", "2026-01-02T00:00:00Z"},
                     {"locked_by", nullptr}});
  }
  // pages is a string that contains the dumped list, so the list is escaped once more inside the
  // arguments.
  return Json{{"pages", pages.dump()}}.dump();
}

void floor_insert_pages(local_store::Connection& db, int count) {
  // Without this, each insert would be a transaction of its own with its own commit, and the
  // commits would dominate the time.
  must(db.execute_batch("BEGIN IMMEDIATE"));
  auto insert = must(db.prepare(kUpsert));
  for (int i = 0; i < count; ++i) {
    const auto f = page_fields(i);
    insert.bind(1, std::string_view(f.id)).bind(2, std::string_view("ws-1"));
    if (i % 10)
      insert.bind(3, std::string_view("page-0"));
    else
      insert.bind(3, nullptr);
    insert.bind(4, std::string_view(f.title)).bind(5, std::string_view("📄")).bind(6, std::string_view(""));
    // content is bound as NULL, matching the list in pages_args, which carries no content.
    insert.bind(7, nullptr).bind(8, f.position).bind(9, std::string_view("document")).bind(10, std::string_view("lg"));
    insert.bind(11, std::string_view("user-1")).bind(12, std::string_view("2026-01-01T00:00:00Z"));
    insert.bind(13, std::string_view("2026-01-02T00:00:00Z")).bind(14, nullptr).bind(15, nullptr).bind(16, nullptr);
    must(insert.execute());
    // Bindings survive a reset, but each pass sets all 16 again, so nothing of the previous page
    // carries over.
    must(insert.reset());
  }
  // The app's own connection sees the pages only after this commit, so a command that reads them
  // has to be called after this function returns.
  must(db.execute_batch("COMMIT"));
}

void BM_cache_pages_command(benchmark::State& state) {
  BenchApp app;
  const std::string args = pages_args(kPages);
  for (auto _ : state) benchmark::DoNotOptimize(app.invoke("cache_pages", args));
}
BENCHMARK(BM_cache_pages_command)->Name("cache_pages/command")->Unit(benchmark::kMillisecond);

void BM_cache_pages_floor(benchmark::State& state) {
  BenchApp app;
  for (auto _ : state) floor_insert_pages(app.connection(), kPages);
}
BENCHMARK(BM_cache_pages_floor)->Name("cache_pages/floor")->Unit(benchmark::kMillisecond);

void BM_get_cached_pages_command(benchmark::State& state) {
  BenchApp app;
  floor_insert_pages(app.connection(), kPages);
  const std::string args = R"({"workspace_id":"ws-1"})";
  for (auto _ : state) benchmark::DoNotOptimize(app.invoke("get_cached_pages", args));
}
BENCHMARK(BM_get_cached_pages_command)->Name("get_cached_pages/command")->Unit(benchmark::kMillisecond);

// The direct select, writing the same record text, then quoting it as the bridge answer.
std::string floor_read_pages(local_store::Connection& db) {
  auto list = must(db.prepare(kList));
  list.bind(1, std::string_view("ws-1"));
  std::string out = "[";
  // Column texts read in place, as the command's writer reads them.
  const auto text = [&](int column) {
    // The pointer is taken before the length, since fetching the text can convert the value and
    // alter its byte count. The view is used up at once, before the next step can invalidate it.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(list.raw(), column));
    append_json_string(out, std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(list.raw(), column))));
  };
  const auto text_or_null = [&](int column) {
    // SQL NULL has to become JSON null; text() would write it as an empty string and the answers
    // would differ.
    if (list.column_type(column) == SQLITE_NULL)
      out += "null";
    else
      text(column);
  };
  bool first = true;
  while (must(list.step()) == local_store::Step::row) {
    if (!first) out.push_back(',');
    first = false;
    // The command answers an empty object for pages stored without content, so the floor writes
    // that constant and never reads column 6. It therefore matches only for pages such as
    // floor_insert_pages stores.
    out += "{\"content\":{}";
    out += ",\"cover_image\":";
    text(5);
    out += ",\"created_at\":";
    text(11);
    out += ",\"created_by\":";
    text(10);
    out += ",\"icon\":";
    text(4);
    out += ",\"id\":";
    text(0);
    out += ",\"locked_at\":";
    text_or_null(14);
    out += ",\"locked_by\":";
    text_or_null(13);
    out += ",\"locked_by_name\":";
    text_or_null(15);
    out += ",\"page_type\":";
    text(8);
    out += ",\"page_width\":";
    text(9);
    out += ",\"parent_id\":";
    text_or_null(2);
    out += ",\"position\":";
    // position is a double, so page 7 is written as 7.0; formatting it as an integer would fail
    // the comparison with the command.
    append_json_number(out, sqlite3_column_double(list.raw(), 7));
    out += ",\"title\":";
    text(3);
    out += ",\"updated_at\":";
    text(12);
    out += ",\"workspace_id\":";
    text(1);
    out.push_back('}');
  }
  out.push_back(']');
  std::string answer;
  // The command returns the list as a string value, so the complete array is quoted here and the
  // quotes inside it are escaped again.
  append_json_string(answer, out);
  return answer;
}

void BM_get_cached_pages_floor(benchmark::State& state) {
  BenchApp app;
  floor_insert_pages(app.connection(), kPages);
  // Both sides must write the same text for the comparison to mean anything.
  if (floor_read_pages(app.connection()) != app.invoke("get_cached_pages", R"({"workspace_id":"ws-1"})")) {
    std::fprintf(stderr, "get_cached_pages: the floor writes a different answer\n");
    std::abort();
  }
  for (auto _ : state) benchmark::DoNotOptimize(floor_read_pages(app.connection()));
}
BENCHMARK(BM_get_cached_pages_floor)->Name("get_cached_pages/floor")->Unit(benchmark::kMillisecond);

// With 50,000 pages, the query number 4 matches the titles numbered 4, 40 to 49, 400 to 499, 4000
// to 4999 and 40000 to 49999, which is 11,111 pages. The floor's LIMIT returns 50 of them.
constexpr int kSearchPages = 50'000;
constexpr const char* kSearchArgs = R"({"workspace_id":"ws-1","query":"number 4"})";

void BM_search_cached_pages_command(benchmark::State& state) {
  BenchApp app;
  floor_insert_pages(app.connection(), kSearchPages);
  for (auto _ : state) benchmark::DoNotOptimize(app.invoke("search_cached_pages", kSearchArgs));
}
BENCHMARK(BM_search_cached_pages_command)->Name("search_cached_pages/command")->Unit(benchmark::kMillisecond);

void BM_search_cached_pages_floor(benchmark::State& state) {
  BenchApp app;
  floor_insert_pages(app.connection(), kSearchPages);
  auto& db = app.connection();
  for (auto _ : state) {
    // Prepared inside the loop, so parsing and planning the statement count in each pass, as they
    // do in the other floors, which prepare within their functions.
    auto search = must(
        db.prepare("SELECT id, workspace_id, title, icon FROM pages WHERE workspace_id = ?1 AND LOWER(title) LIKE ?2 "
                   "ORDER BY title ASC LIMIT 50"));
    // The pattern is the query of kSearchArgs between percent signs, so it matches anywhere in the
    // title. The two have to change together.
    search.bind(1, std::string_view("ws-1")).bind(2, std::string_view("%number 4%"));
    // The matches are counted but not written as JSON, so this floor covers the query and not the
    // building of an answer.
    int rows = 0;
    while (must(search.step()) == local_store::Step::row) ++rows;
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_search_cached_pages_floor)->Name("search_cached_pages/floor")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ombry::bench
