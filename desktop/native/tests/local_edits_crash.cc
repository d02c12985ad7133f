// Local edits killed mid-write: ombry-cmd runs a stream of edits and cache writes on one data
// directory and is killed with SIGKILL at random points; after each restart the store must be
// whole. Acknowledged edits survive, nothing half-done is left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "file_cache/base64.h"
#include "file_cache/file_io.h"
#include "test_support.h"

namespace ombry {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// ombry-cmd with pipes on its input and output.
class CmdProcess {
 public:
  // Starts the child with its standard input and output on two pipes, and keeps the opposite ends
  // for send and reply.
  explicit CmdProcess(const fs::path& data_dir) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      // After dup2 the child uses descriptors 0 and 1 only. If it kept its copy of the input
      // pipe's write end, it could not see the end of its own input.
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      execl(OMBRY_CMD_PATH, OMBRY_CMD_PATH, "--data-dir", data_dir.c_str(), static_cast<char*>(nullptr));
      // Reached only if exec fails. _exit skips the exit handlers and the buffered output that the
      // fork copied from the test process.
      _exit(127);
    }
    // The parent must drop the child's ends too. With the output pipe's write end still open here,
    // reply would wait forever after a kill instead of reading end of file.
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = fdopen(out[0], "r");
  }
  // Kills first, so that a test that returns early on a failed assertion leaves no running child
  // or zombie behind.
  ~CmdProcess() {
    kill_now();
    if (input_ >= 0) close(input_);
    if (output_) std::fclose(output_);
  }
  CmdProcess(const CmdProcess&) = delete;
  CmdProcess& operator=(const CmdProcess&) = delete;

  // A pipe may take only part of a large write, so the loop continues from what was accepted. A
  // round's batch is larger than a usual pipe buffer and goes through only as the child reads it.
  void send(const std::string& lines) {
    for (std::size_t done = 0; done < lines.size();) {
      const auto n = write(input_, lines.data() + done, lines.size() - done);
      if (n <= 0) return;  // killed
      done += static_cast<std::size_t>(n);
    }
  }
  // The next reply line; empty when the process has gone.
  std::string reply() {
    std::string line;
    for (int c; (c = std::fgetc(output_)) != EOF && c != '\n';) line.push_back(static_cast<char>(c));
    return line;
  }
  // Waiting for the child ensures that it has ended before the next process opens the same
  // directory. Resetting the id makes a second call harmless, which the destructor relies on after
  // an explicit kill.
  void kill_now() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  // Positive only while there is a child to kill and reap.
  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
};

// The JSON library turns a list of pairs that begin with strings into an object, so the result has
// the keys cmd and args.
Json line(const char* cmd, Json args) { return {{"cmd", cmd}, {"args", std::move(args)}}; }

// One round's commands and the ids they write, with the entity each queues.
struct Edit {
  Json line;
  std::string entity_id;  // empty for cache writes, which queue nothing
};

// Builds 27 commands, nine for each of three indexes. Ids join kind, round and index, so the first
// page of round 12 is p12_0. No id comes back in a later round, and the loss of an old edit can't
// be hidden by a new one.
std::vector<Edit> round_edits(int round, const std::string& file_data) {
  const auto id = [round](const char* kind, int i) {
    return std::string(kind) + std::to_string(round) + "_" + std::to_string(i);
  };
  std::vector<Edit> edits;
  for (int i = 0; i < 3; ++i) {
    const auto page = id("p", i);
    const auto row = id("r", i);
    edits.push_back({line("create_page_locally", {{"page_id", page},
                                                  {"workspace_id", "w1"},
                                                  {"title", "T"},
                                                  {"icon", ""},
                                                  {"parent_id", nullptr},
                                                  {"created_by", "u"}}),
                     page});
    // Follows the create of the same page, since the child works through the lines in order. Both
    // commands queue under one entity id, so the later sets hold it once.
    edits.push_back({line("update_page_locally", {{"page_id", page}, {"params", R"({"title":"T2"})"}}), page});
    edits.push_back({line("create_row_locally",
                          {{"row_id", row}, {"database_id", "d1"}, {"cells", R"({"a":1})"}, {"created_by", "u"}}),
                     row});
    edits.push_back(
        {line("update_row_locally", {{"database_id", "d1"}, {"row_id", row}, {"cells", R"({"a":2})"}, {"position", 3}}),
         row});
    edits.push_back({line("create_property_locally", {{"property_id", id("q", i)},
                                                      {"database_id", "d1"},
                                                      {"name", "N"},
                                                      {"property_type", "text"},
                                                      {"config", "{}"}}),
                     id("q", i)});
    edits.push_back({line("create_view_locally", {{"view_id", id("v", i)},
                                                  {"database_id", "d1"},
                                                  {"name", "V"},
                                                  {"view_type", "table"},
                                                  {"config", "{}"},
                                                  {"created_by", "u"}}),
                     id("v", i)});
    edits.push_back({line("add_favorite_locally", {{"favorite_id", id("f", i)},
                                                   {"user_id", "u"},
                                                   {"page_id", page},
                                                   {"page_title", "T"},
                                                   {"page_icon", ""},
                                                   {"page_type", "document"},
                                                   {"page_workspace_id", "w1"}}),
                     id("f", i)});
    // All cached files share a filename and differ only in their id.
    edits.push_back({line("cache_file_data", {{"file_id", id("file", i)},
                                              {"data_base64", file_data},
                                              {"filename", "photo.png"},
                                              {"content_type", "image/png"},
                                              {"server_url", ""}}),
                     ""});
    edits.push_back({line("cache_page", {{"page", Json{{"id", id("s", i)},
                                                       {"workspace_id", "w1"},
                                                       {"title", "S"},
                                                       {"created_by", "u"},
                                                       {"created_at", "c"},
                                                       {"updated_at", "t"}}
                                                      .dump()}}),
                     ""});
  }
  return edits;
}

// Reads the database through a plain SQLite connection, apart from the code under test. Opened
// read-only, it can neither create a missing file nor change what it checks.
class Store {
 public:
  explicit Store(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot open the store");
    }
    // The restarted process still has the database open during the check, so a lock is waited for,
    // up to 5 seconds.
    sqlite3_busy_timeout(db_, 5000);
  }
  ~Store() { sqlite3_close(db_); }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  std::vector<std::string> column(const std::string& sql) const {
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      // Several checks expect an empty result, so a query that can't be prepared must fail the
      // test here and not pass as empty.
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return values;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(statement, 0);
      values.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    sqlite3_finalize(statement);
    return values;
  }

 private:
  sqlite3* db_ = nullptr;
};

// The store after a restart; `acknowledged` are entities whose command answered ok, `sent` every
// entity a command named.
void check_store(const fs::path& data_dir, const std::set<std::string>& acknowledged, const std::set<std::string>& sent,
                 int round) {
  SCOPED_TRACE("after kill " + std::to_string(round));
  const Store store(data_dir / "ombry.db");
  // SQLite answers with the single row "ok" when it finds no damage; the foreign key check below
  // gives one row for each violation and none when all is well.
  EXPECT_EQ(store.column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  EXPECT_TRUE(store.column("PRAGMA foreign_key_check").empty());
  // The dirty flag and the queue entry must be committed together. A kill between two separate
  // commits would leave the row that this query looks for.
  for (const char* table : {"pages", "database_rows"}) {
    EXPECT_TRUE(store
                    .column(std::string("SELECT id FROM ") + table +
                            " WHERE dirty = 1 AND id NOT IN (SELECT entity_id FROM sync_queue)")
                    .empty())
        << table << " has a dirty row without its queue entry";
  }
  // The queue must lie between two sets: it holds every acknowledged id and no id outside the sent
  // ones. A command sent but not seen answered may be there or not. This works because nothing
  // empties the queue during the run.
  std::set<std::string> queued;
  for (const auto& id : store.column("SELECT entity_id FROM sync_queue")) {
    EXPECT_TRUE(sent.contains(id)) << "queue entry for " << id << " that no command wrote";
    queued.insert(id);
  }
  for (const auto& id : acknowledged) EXPECT_TRUE(queued.contains(id)) << "acknowledged " << id << " lost";

  std::set<std::string> rows;
  for (const auto& path : store.column("SELECT local_path FROM cached_files")) rows.insert(path);
  for (const auto& entry : fs::recursive_directory_iterator(data_dir / "files")) {
    if (!entry.is_regular_file()) continue;
    const auto name = entry.path().filename().string();
    // The new process has finished its start and has been given no writes yet, so a temporary
    // found now is one that the start's sweep missed.
    if (name.starts_with(file_cache::kTemporaryPrefix)) {
      ADD_FAILURE() << "temporary left after a start: " << name;
      continue;
    }
    const auto relative = entry.path().lexically_relative(data_dir / "files").string();
    // A pending upload's file may stand without its row: the page names it by its temporary id.
    if (!relative.starts_with("pending/")) {
      EXPECT_TRUE(rows.contains(relative)) << relative << " has no row";
    }
  }
}

TEST(LocalEditsCrash, StoreIsWholeAfterEveryKill) {
  constexpr int kKills = 200;
  TempDir dir;
  const auto data_dir = dir.path() / "data";
  const std::string database =
      R"({"id":"d1","workspace_id":"w1","page_id":"pg","title":"T","created_by":"u","created_at":"c",)"
      R"("updated_at":"t","properties":[],"views":[]})";
  // Rows, properties and views refer to database d1, and foreign keys would refuse them without
  // it.
  ASSERT_EQ(testing::run_ombry_cmd(data_dir, {line("cache_database", {{"database", database}})}).at(0),
            Json({{"ok", nullptr}}));
  // 48 KiB is 49152 bytes, and base64 turns every 3 bytes into 4 characters, giving 65536. Writing
  // a file of this size gives a kill more room to land inside the write.
  const std::string file_data = file_cache::encode_base64(std::string(48 * 1024, 'x'));

  // The fixed seed repeats the same choices on each run with the same standard library, though
  // where a kill lands still depends on scheduling.
  std::mt19937 random(20261216);
  std::set<std::string> acknowledged;
  std::set<std::string> sent;
  for (int round = 0; round < kKills; ++round) {
    CmdProcess process(data_dir);
    // The first answer means the start (schema, file cache directories) has run.
    process.send(line("get_sync_queue_count", Json::object()).dump() + "\n");
    ASSERT_NE(process.reply().find("\"ok\""), std::string::npos) << "the store does not open again";
    // Checked before new edits go out, so the store is at rest. In round 0 both sets are empty and
    // no kill has happened yet.
    check_store(data_dir, acknowledged, sent, round);
    // Stops at the first bad round, before later rounds can write over its traces.
    if (::testing::Test::HasFailure()) return;

    const auto edits = round_edits(round, file_data);
    std::string batch;
    for (const auto& edit : edits) {
      batch += edit.line.dump() + "\n";
      // Recorded before sending, because a command may take effect without its answer being read.
      if (!edit.entity_id.empty()) sent.insert(edit.entity_id);
    }
    process.send(batch);
    // Picks 0 to 26 of the 27 answers to read, so at least one command is still unconfirmed at the
    // kill.
    const auto answered = std::uniform_int_distribution<std::size_t>(0, edits.size() - 1)(random);
    for (std::size_t i = 0; i < answered; ++i) {
      const auto reply = process.reply();
      // Answers come in the order of the commands, so this one belongs to edits[i]. The rfind from
      // position 0 tests only the start of the line.
      ASSERT_EQ(reply.rfind("{\"ok\"", 0), 0u) << edits[i].line.dump() << " -> " << reply;
      if (!edits[i].entity_id.empty()) acknowledged.insert(edits[i].entity_id);
    }
    // The child goes on with the remaining commands during these 0 to 3 ms, which spreads the
    // kills over different commands and steps.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
    process.kill_now();
  }
  // The loop checks the store only when a round begins, so the last kill needs one more start and
  // check.
  CmdProcess last(data_dir);
  last.send(line("get_sync_queue_count", Json::object()).dump() + "\n");
  ASSERT_NE(last.reply().find("\"ok\""), std::string::npos);
  check_store(data_dir, acknowledged, sent, kKills);
}

}  // namespace
}  // namespace ombry
