// Database row cache commands against their floor: the same rows written and read back directly,
// and the same answer text written by the minimal writer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "local_store/records.h"

namespace ombry::bench {
namespace {

// Times writing 10,000 rows of one database into the cache and reading them back, once through two
// app commands and once through direct SQLite statements. Both variants take their cells from
// row_cells: the command receives them as JSON inside its arguments, the floor as text serialised
// before the loop. An iteration replaces the rows of the one before and then builds the complete
// answer. The floor first compares its answer with the command's and aborts on a difference, since
// times for unequal work say nothing.
constexpr int kRows = 10'000;
// Rows with dirty set survive this delete. The floor inserts with dirty = 0, so its own rows from
// the previous pass all go.
constexpr const char* kClear = "DELETE FROM database_rows WHERE database_id = ?1 AND dirty = 0";
constexpr const char* kInsert =
    "INSERT OR REPLACE INTO database_rows (id, database_id, cells, position, created_by, created_at, "
    "updated_at, dirty) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0)";
// floor_read picks these columns by zero-based position (id 0, cells 2, position 3), so a change
// of order here has to be made there too.
constexpr const char* kSelect =
    "SELECT id, database_id, cells, position, created_by, created_at, updated_at FROM database_rows "
    "WHERE database_id = ?1 ORDER BY position ASC";

struct Row {
  std::string id;
  std::string cells;  // compact, keys in ascending order: what the cache stores and answers
  double position;
};

// Ten cells of the kinds a table holds: texts, numbers, a checkbox, a multi-select, an empty one.
Json row_cells(int i) {
  // The values depend on i alone, which keeps separate calls for the same row equal. Row 3 gets
  // 4.5 in prop-1, false in prop-2 and 2026-03-4 in prop-4, with no zero padding.
  return {{"prop-0", "Row title " + std::to_string(i)},
          {"prop-1", i * 1.5},
          {"prop-2", i % 2 == 0},
          {"prop-3", Json::array({"option-a", "option-b"})},
          {"prop-4", "2026-03-" + std::to_string(1 + i % 28)},
          {"prop-5", nullptr},
          {"prop-6", "Some longer text in a cell, row " + std::to_string(i)},
          {"prop-7", i},
          {"prop-8", "user-" + std::to_string(i % 7)},
          {"prop-9", "https://example.test/" + std::to_string(i)}};
}

std::vector<Row> rows() {
  std::vector<Row> out;
  out.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    out.push_back({"row-" + std::to_string(i), local_store::to_compact_json(row_cells(i)), static_cast<double>(i)});
  }
  return out;
}

// The service's row list as the web app passes it on.
std::string cache_args() {
  Json list = Json::array();
  for (int i = 0; i < kRows; ++i) {
    list.push_back({{"id", "row-" + std::to_string(i)},
                    {"database_id", "db-1"},
                    {"cells", row_cells(i)},
                    {"position", i},
                    {"created_by", "user-1"},
                    {"created_at", "2026-01-01T00:00:00Z"},
                    {"updated_at", "2026-01-02T00:00:00Z"}});
  }
  // rows is passed as a string, not as an array: the list is dumped by itself, and the outer dump
  // then escapes that text again.
  return Json{{"database_id", "db-1"}, {"rows", list.dump()}}.dump();
}

std::string_view column(const local_store::Statement& row, int index) {
  // The text is fetched before the byte count because sqlite3_column_text may convert the value
  // and so change its size. The view points into memory of the statement and is valid only until
  // the next step, reset or finalize. A NULL column gives a null pointer with length 0, an empty
  // view.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(row.raw(), index));
  return {data, static_cast<std::size_t>(sqlite3_column_bytes(row.raw(), index))};
}

void floor_write(local_store::Connection& db, const std::vector<Row>& list) {
  // One transaction covers the clear and the inserts, so 10,000 rows cost one commit instead of
  // one each, and a reader on another connection never sees the emptied table.
  must(db.execute_batch("BEGIN IMMEDIATE"));
  auto clear = must(db.prepare(kClear));
  must(clear.bind(1, std::string_view("db-1")).execute());
  auto insert = must(db.prepare(kInsert));
  for (const Row& row : list) {
    insert.bind(1, std::string_view(row.id)).bind(2, std::string_view("db-1")).bind(3, std::string_view(row.cells));
    insert.bind(4, row.position).bind(5, std::string_view("user-1"));
    insert.bind(6, std::string_view("2026-01-01T00:00:00Z")).bind(7, std::string_view("2026-01-02T00:00:00Z"));
    must(insert.execute());
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the next
    // row depends on this.
    must(insert.reset());
  }
  must(db.execute_batch("COMMIT"));
}

std::string floor_read(local_store::Connection& db) {
  auto select = must(db.prepare(kSelect));
  select.bind(1, std::string_view("db-1"));
  std::string out = "[";
  while (must(select.step()) == local_store::Step::row) {
    // Before the first row out holds just the opening bracket, so a size above 1 means that a row
    // precedes this one.
    if (out.size() > 1) out.push_back(',');
    // The keys are written in ascending order by hand, because the check against the command
    // compares the two answers byte for byte.
    out += "{\"cells\":";
    // cells already holds JSON text and goes in raw; quoting it would turn the object into a
    // string.
    out += column(select, 2);
    out += ",\"created_at\":";
    append_json_string(out, column(select, 5));
    out += ",\"created_by\":";
    append_json_string(out, column(select, 4));
    out += ",\"database_id\":";
    append_json_string(out, column(select, 1));
    out += ",\"id\":";
    append_json_string(out, column(select, 0));
    out += ",\"position\":";
    append_json_number(out, sqlite3_column_double(select.raw(), 3));
    out += ",\"updated_at\":";
    append_json_string(out, column(select, 6));
    out.push_back('}');
  }
  out.push_back(']');
  std::string answer;
  // The finished array is itself answered as a JSON string, so its quotes are escaped a second
  // time here.
  append_json_string(answer, out);
  return answer;
}

constexpr const char* kReadArgs = R"({"database_id":"db-1"})";

// The rows belong to a cached database.
void add_database(BenchApp& app) {
  app.exec(
      "INSERT INTO databases (id, workspace_id, page_id, title, created_by, created_at, updated_at) "
      "VALUES ('db-1', 'ws-1', 'page-1', 'Tasks', 'user-1', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
}

void BM_database_rows_command(benchmark::State& state) {
  BenchApp app;
  add_database(app);
  const std::string args = cache_args();
  for (auto _ : state) {
    benchmark::DoNotOptimize(app.invoke("cache_database_rows", args));
    benchmark::DoNotOptimize(app.invoke("get_cached_database_rows", kReadArgs));
  }
}
BENCHMARK(BM_database_rows_command)->Name("database_rows/command")->Unit(benchmark::kMillisecond);

void BM_database_rows_floor(benchmark::State& state) {
  BenchApp app;
  add_database(app);
  const std::vector<Row> list = rows();
  floor_write(app.connection(), list);
  // Placed after floor_write, so that both sides read the same stored rows, and before the loop,
  // so that the check is not timed.
  if (floor_read(app.connection()) != app.invoke("get_cached_database_rows", kReadArgs)) {
    std::fprintf(stderr, "database_rows: the floor writes a different answer\n");
    std::abort();
  }
  for (auto _ : state) {
    floor_write(app.connection(), list);
    benchmark::DoNotOptimize(floor_read(app.connection()));
  }
}
BENCHMARK(BM_database_rows_floor)->Name("database_rows/floor")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ombry::bench
