// Sync queue commands against their floors: the same statements run directly, and the same
// answer text written by the minimal writer.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"

namespace ombry::bench {
namespace {

// Measures listing the offline sync queue and compacting it, each as an app command and as direct
// SQL. The floor's compaction drops all entries of an entity that has both a create and a delete
// entry, along with the page of that id, and leaves other entities alone. insert_entries fills the
// queue once for listing, but before every iteration for compaction, which uses up its input; the
// clock is paused meanwhile. The listing floor must produce the command's exact text, and both
// compactions must report 10,000 removed entries.
constexpr const char* kInsert =
    "INSERT INTO sync_queue (operation, entity_type, entity_id, payload) VALUES (?1, ?2, ?3, ?4)";
// id decides between entries with the same created_at, so entries inserted in bulk still come out
// in a fixed order.
constexpr const char* kList =
    "SELECT id, operation, entity_type, entity_id, payload, created_at, retries, last_error "
    "FROM sync_queue ORDER BY created_at ASC, id ASC";
// Operations are matched by prefix, so createPage and deletePage both qualify. GROUP BY gives one
// row per entity even if it has several create entries.
constexpr const char* kPairs =
    "SELECT entity_type, entity_id FROM sync_queue WHERE operation LIKE 'create%' AND (entity_type, entity_id) IN "
    "(SELECT entity_type, entity_id FROM sync_queue WHERE operation LIKE 'delete%') GROUP BY entity_type, entity_id";
// Wider than kPairs: it also returns entries of entities that were deleted but never created in
// the queue. floor_compact looks up only the pairs, so those extra ids are never used.
constexpr const char* kEntries =
    "SELECT entity_type, entity_id, id FROM sync_queue WHERE (entity_type, entity_id) IN "
    "(SELECT entity_type, entity_id FROM sync_queue WHERE operation LIKE 'delete%')";
// The ids arrive as one JSON array in ?3, so a single prepared statement removes any number of
// them: [1,4] deletes entries 1 and 4, provided they belong to the given entity.
constexpr const char* kDeleteEntries =
    "DELETE FROM sync_queue WHERE id IN (SELECT value FROM json_each(?3)) AND entity_type = ?1 AND entity_id = ?2";
constexpr const char* kDeletePage = "DELETE FROM pages WHERE id = ?1";

std::string_view column(const local_store::Statement& row, int index) {
  // Calling these two in the other order could give a length that no longer fits the text. The
  // result must be copied if it is to outlive the next step.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(row.raw(), index));
  return {data, static_cast<std::size_t>(sqlite3_column_bytes(row.raw(), index))};
}

struct Entry {
  std::string operation, entity_id, payload;
};

void insert_entries(local_store::Connection& db, const std::vector<Entry>& entries) {
  // Emptying and refilling happen in one transaction, so another connection sees either the old
  // queue or the complete new one, and repeated calls end with the same entries.
  must(db.execute_batch("BEGIN IMMEDIATE; DELETE FROM sync_queue;"));
  auto insert = must(db.prepare(kInsert));
  for (const Entry& entry : entries) {
    insert.bind(1, std::string_view(entry.operation)).bind(2, std::string_view("page"));
    insert.bind(3, std::string_view(entry.entity_id)).bind(4, std::string_view(entry.payload));
    must(insert.execute());
    must(insert.reset());
  }
  must(db.execute_batch("COMMIT"));
}

std::string payload(int i) {
  // The number sits between two raw strings, and the second one begins with the quote that closes
  // the title: payload(3) has the title Edited title 3.
  return R"({"content":{"type":"doc"},"title":"Edited title )" + std::to_string(i) + R"(","workspace_id":"ws-1"})";
}

// Edits of 10,000 pages, in the order the web app queues them.
std::vector<Entry> edit_entries() {
  std::vector<Entry> entries;
  for (int i = 0; i < 10'000; ++i) entries.push_back({"updatePage", "page-" + std::to_string(i), payload(i)});
  return entries;
}

// 5,000 pages created and deleted again while offline, among 10,000 edits of other pages.
std::vector<Entry> compaction_entries() {
  std::vector<Entry> entries;
  for (int i = 0; i < 5'000; ++i) {
    // Round 3 creates and deletes new-page-3, with edits of page-6 and page-7 in between. The
    // 5,000 rounds give 20,000 entries, of which the 10,000 for new pages are to be removed.
    const std::string id = "new-page-" + std::to_string(i);
    entries.push_back({"createPage", id, payload(i)});
    entries.push_back({"updatePage", "page-" + std::to_string(2 * i), payload(i)});
    entries.push_back({"updatePage", "page-" + std::to_string(2 * i + 1), payload(i)});
    entries.push_back({"deletePage", id, "{}"});
  }
  return entries;
}

std::string floor_list(local_store::Connection& db) {
  auto list = must(db.prepare(kList));
  std::string out = "[";
  while (must(list.step()) == local_store::Step::row) {
    if (out.size() > 1) out.push_back(',');
    out += "{\"created_at\":";
    append_json_string(out, column(list, 5));
    out += ",\"entity_id\":";
    append_json_string(out, column(list, 3));
    out += ",\"entity_type\":";
    append_json_string(out, column(list, 2));
    out += ",\"id\":";
    // id and retries are written as integers; append_json_number would add .0 to them.
    out += std::to_string(sqlite3_column_int64(list.raw(), 0));
    out += ",\"last_error\":";
    if (list.column_type(7) == SQLITE_NULL)
      out += "null";
    else
      append_json_string(out, column(list, 7));
    out += ",\"operation\":";
    append_json_string(out, column(list, 1));
    out += ",\"payload\":";
    // payload is answered as a string although it holds JSON, so its quotes are escaped here and
    // once more when the whole array is quoted.
    append_json_string(out, column(list, 4));
    out += ",\"retries\":";
    out += std::to_string(sqlite3_column_int64(list.raw(), 6));
    out.push_back('}');
  }
  out.push_back(']');
  std::string answer;
  append_json_string(answer, out);
  return answer;
}

std::int64_t floor_compact(local_store::Connection& db) {
  // The write lock is taken before the selects, so no other connection can change the queue
  // between finding the entries and deleting them.
  must(db.execute_batch("BEGIN IMMEDIATE"));
  std::vector<std::pair<std::string, std::string>> pairs;
  {
    // The pairs are copied into strings because the column views end with the next step. The scope
    // ends the select before the deletes begin.
    auto select = must(db.prepare(kPairs));
    while (must(select.step()) == local_store::Step::row) pairs.emplace_back(column(select, 0), column(select, 1));
  }
  std::map<std::pair<std::string, std::string>, std::string> ids;
  {
    auto select = must(db.prepare(kEntries));
    while (must(select.step()) == local_store::Step::row) {
      // The first lookup of an entity creates an empty string, so its first id gets the opening
      // bracket and later ones a comma. Ids 1 and 4 give [1,4 and the closing bracket is added
      // when the list is used.
      std::string& list = ids[{std::string(column(select, 0)), std::string(column(select, 1))}];
      list += list.empty() ? "[" : ",";
      list += std::to_string(sqlite3_column_int64(select.raw(), 2));
    }
  }
  auto remove_entries = must(db.prepare(kDeleteEntries));
  auto remove_page = must(db.prepare(kDeletePage));
  std::int64_t deleted = 0;
  for (const auto& [type, id] : pairs) {
    // Each pair has a delete entry, so kEntries has returned at least one id for it and the list
    // is not empty here.
    const std::string list = ids[{type, id}] + "]";
    must(remove_entries.bind(1, std::string_view(type))
             .bind(2, std::string_view(id))
             .bind(3, std::string_view(list))
             .execute());
    must(remove_entries.reset());
    // sqlite3_changes64 reports on the latest completed insert, update or delete, so it has to be
    // read before the page is removed, or page rows would be counted instead of queue entries.
    deleted += sqlite3_changes64(db.raw());
    must(remove_page.bind(1, std::string_view(id)).execute());
    must(remove_page.reset());
  }
  must(db.execute_batch("COMMIT"));
  return deleted;
}

void BM_get_sync_queue_entries_command(benchmark::State& state) {
  BenchApp app;
  insert_entries(app.connection(), edit_entries());
  for (auto _ : state) benchmark::DoNotOptimize(app.invoke("get_sync_queue_entries", "{}"));
}
BENCHMARK(BM_get_sync_queue_entries_command)->Name("get_sync_queue_entries/command")->Unit(benchmark::kMillisecond);

void BM_get_sync_queue_entries_floor(benchmark::State& state) {
  BenchApp app;
  insert_entries(app.connection(), edit_entries());
  if (floor_list(app.connection()) != app.invoke("get_sync_queue_entries", "{}")) {
    std::fprintf(stderr, "get_sync_queue_entries: the floor writes a different answer\n");
    std::abort();
  }
  for (auto _ : state) benchmark::DoNotOptimize(floor_list(app.connection()));
}
BENCHMARK(BM_get_sync_queue_entries_floor)->Name("get_sync_queue_entries/floor")->Unit(benchmark::kMillisecond);

void BM_compact_sync_queue_command(benchmark::State& state) {
  BenchApp app;
  const auto entries = compaction_entries();
  for (auto _ : state) {
    state.PauseTiming();
    insert_entries(app.connection(), entries);
    state.ResumeTiming();
    const std::string deleted = app.invoke("compact_sync_queue", "{}");
    // The answer is JSON text, so the count is compared as a string. 5,000 pages with one create
    // and one delete entry each make 10,000.
    if (deleted != "10000") {
      std::fprintf(stderr, "compact_sync_queue deleted %s entries\n", deleted.c_str());
      std::abort();
    }
  }
}
BENCHMARK(BM_compact_sync_queue_command)->Name("compact_sync_queue/command")->Unit(benchmark::kMillisecond);

void BM_compact_sync_queue_floor(benchmark::State& state) {
  BenchApp app;
  const auto entries = compaction_entries();
  for (auto _ : state) {
    state.PauseTiming();
    insert_entries(app.connection(), entries);
    state.ResumeTiming();
    // The count also shows that the refill worked: a pass over an already compacted queue would
    // return 0 and abort.
    if (floor_compact(app.connection()) != 10'000) std::abort();
  }
}
BENCHMARK(BM_compact_sync_queue_floor)->Name("compact_sync_queue/floor")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ombry::bench
