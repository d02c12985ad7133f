// The local database and its pool: schema at every start, per-connection settings, queue ids,
// foreign keys, the pool's wait, check and count; the setup hook's order and failure messages.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "app/setup_hook.h"
#include "local_store/clock.h"
#include "local_store/local_database.h"
#include "test_support.h"

namespace ombry {
namespace {

using namespace std::chrono_literals;
using local_store::Connection;
using local_store::DbPool;
using local_store::PooledConnection;
using local_store::PoolSettings;
using testing::TempDir;

// Fast pools for tests; production keeps the 30 s wait.
PoolSettings short_wait(std::chrono::milliseconds wait = 200ms) {
  PoolSettings settings;
  // Only the wait differs from the defaults; a test that needs other timeouts or its own check
  // sets them on the returned value.
  settings.connection_timeout = wait;
  return settings;
}

// An open failure becomes an exception, so callers use the pool without checking it and GoogleTest
// fails the running test with the message.
std::shared_ptr<DbPool> open_db(const std::filesystem::path& dir, PoolSettings settings = short_wait()) {
  auto pool = local_store::open_local_database(dir, std::move(settings));
  if (!pool) throw std::runtime_error(pool.error());
  return *pool;
}

// Reads column 0 of the whole result as text, so numbers arrive as digits and SQL NULL as the word
// NULL. A failed prepare records a test failure and gives an empty list; a step error ends the
// reading just as the last row does.
std::vector<std::string> column_strings(Connection& db, const std::string& sql) {
  auto statement = db.prepare(sql);
  EXPECT_TRUE(statement) << statement.error();
  std::vector<std::string> values;
  while (statement) {
    auto step = statement->step();
    if (!step || *step == local_store::Step::done) break;
    // SQLite keeps this text only until the next step or finalize, so it is copied into the vector
    // before the loop goes on.
    const auto* text = sqlite3_column_text(statement->raw(), 0);
    values.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
  }
  return values;
}

std::string scalar(Connection& db, const std::string& sql) {
  const auto values = column_strings(db, sql);
  return values.empty() ? "<no row>" : values.front();
}

// Listed in creation order, because the schema test compares them by rowid. A new table goes at
// its place in that order, and the count of 11 in the second-start test changes with it.
const std::vector<std::string> kTables = {"local_user", "workspaces",          "pages",         "yjs_documents",
                                          "databases",  "database_properties", "database_rows", "database_views",
                                          "favorites",  "cached_files",        "sync_queue"};
// Also in creation order. The query's idx_ pattern leaves out the indexes SQLite makes by itself
// for keys, whose names begin with sqlite_autoindex.
const std::vector<std::string> kIndexes = {"idx_pages_workspace",   "idx_pages_parent",      "idx_db_rows_database",
                                           "idx_db_props_database", "idx_db_views_database", "idx_sync_queue_created",
                                           "idx_pages_dirty",       "idx_db_rows_dirty"};

// Nothing is dropped on a first start, so rowid order in sqlite_master is the order of the CREATE
// statements. Names beginning with sqlite_ are left out because SQLite adds such tables itself,
// for example sqlite_sequence for AUTOINCREMENT.
TEST(LocalDatabase, FirstStartCreatesDirectoryAndWholeSchemaInOrder) {
  TempDir temp;
  const auto dir = temp.path() / "missing" / "app.ombry.desktop";
  auto pool = open_db(dir);
  ASSERT_TRUE(std::filesystem::exists(dir / "ombry.db"));
  auto db = pool->get();
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(column_strings(**db,
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                           "'sqlite_%' ORDER BY rowid"),
            kTables);
  EXPECT_EQ(column_strings(**db,
                           "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' "
                           "ORDER BY rowid"),
            kIndexes);
  // sqlite_master keeps the statement's text, so this pins the WHERE clause that makes the index
  // partial, and also the spelling and spacing of the schema source.
  EXPECT_EQ(scalar(**db, "SELECT sql FROM sqlite_master WHERE name = 'idx_pages_dirty'"),
            "CREATE INDEX idx_pages_dirty ON pages(dirty) WHERE dirty = 1");
}

TEST(LocalDatabase, SecondStartKeepsTablesAndRowsAsTheyAre) {
  TempDir temp;
  {
    // A table of an older shape and a row: neither is touched by the next start.
    auto db = Connection::open(temp.path() / "ombry.db");
    // The enclosing scope closes this connection before a pool opens the same file.
    ASSERT_TRUE(db);
    ASSERT_TRUE(
        db->execute_batch("CREATE TABLE workspaces (id TEXT PRIMARY KEY, legacy TEXT);"
                          "INSERT INTO workspaces VALUES ('w1', 'kept');"));
  }
  // The returned pointer is dropped at the end of the statement, so the line after it opens the
  // existing file with a pool of its own.
  open_db(temp.path());
  auto pool = open_db(temp.path());  // and once more
  auto db = pool->get();
  ASSERT_TRUE(db);
  EXPECT_EQ(scalar(**db, "SELECT legacy FROM workspaces WHERE id = 'w1'"), "kept");
  // Two columns, id and legacy, mean that the start neither rebuilt the old table nor added
  // columns to it. The 11 tables below are this one and the ten that the start created beside it.
  EXPECT_EQ(scalar(**db, "SELECT count(*) FROM pragma_table_info('workspaces')"), "2");
  EXPECT_EQ(scalar(**db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"), "11");
}

TEST(LocalDatabase, EveryPooledConnectionHasWalAndForeignKeys) {
  TempDir temp;
  auto pool = open_db(temp.path());
  // Holding the connections forces the pool to hand out five different ones. If each were given
  // back at the end of its pass, the same one could be tested five times.
  std::vector<PooledConnection> held;
  std::set<sqlite3*> distinct;
  for (int i = 0; i < 5; ++i) {
    auto connection = pool->get();
    ASSERT_TRUE(connection) << connection.error();
    EXPECT_EQ(scalar(**connection, "PRAGMA journal_mode"), "wal");
    // WAL mode is stored in the database file, but foreign_keys and busy_timeout belong to a
    // single connection and must be set again on every new one. The timeout is in milliseconds.
    EXPECT_EQ(scalar(**connection, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(scalar(**connection, "PRAGMA busy_timeout"), "5000");
    distinct.insert((*connection)->raw());
    held.push_back(std::move(*connection));
  }
  EXPECT_EQ(distinct.size(), 5u);
}

TEST(LocalDatabase, QueueIdsAreNeverReused) {
  TempDir temp;
  auto pool = open_db(temp.path());
  auto db = pool->get();
  ASSERT_TRUE(db);
  ASSERT_TRUE((*db)->execute_batch(
      "INSERT INTO sync_queue (operation, entity_type, entity_id, payload) VALUES ('a', 'page', 'p', '{}');"
      "INSERT INTO sync_queue (operation, entity_type, entity_id, payload) VALUES ('b', 'page', 'p', '{}');"
      "DELETE FROM sync_queue WHERE id = 2;"
      "INSERT INTO sync_queue (operation, entity_type, entity_id, payload) VALUES ('c', 'page', 'p', '{}');"));
  // The rows get ids 1, 2 and 3: a takes 1, b takes 2 and is deleted, c takes 3. A plain rowid key
  // would use the highest id plus one and give c the freed 2.
  EXPECT_EQ(column_strings(**db, "SELECT id || operation FROM sync_queue ORDER BY id"),
            (std::vector<std::string>{"1a", "3c"}));
}

TEST(LocalDatabase, ForeignKeysRefuseOrphansAndCascade) {
  TempDir temp;
  auto pool = open_db(temp.path());
  auto db = pool->get();
  ASSERT_TRUE(db);
  // Every statement names the database 'none', which has no row, so each child table's own foreign
  // key is tried.
  for (const char* orphan :
       {"INSERT INTO database_rows (id, database_id, created_by, created_at, updated_at) VALUES ('r', 'none', "
        "'u', '', '')",
        "INSERT INTO database_properties (id, database_id, name, type, created_at) VALUES ('p', 'none', 'n', "
        "'text', '')",
        "INSERT INTO database_views (id, database_id, name, type, created_by, created_at, updated_at) VALUES "
        "('v', 'none', 'n', 'table', 'u', '', '')"}) {
    auto result = (*db)->execute_batch(orphan);
    ASSERT_FALSE(result) << orphan;
    EXPECT_EQ(result.error(), "FOREIGN KEY constraint failed");
  }
  // The parent goes in first, then one child of each kind, then the parent is deleted. Workspace
  // 'w' and page 'p' have no rows, so the insert also shows that databases holds no enforced key
  // to them.
  ASSERT_TRUE((*db)->execute_batch(
      "INSERT INTO databases (id, workspace_id, page_id, created_by, created_at, updated_at) VALUES ('d', 'w', "
      "'p', 'u', '', '');"
      "INSERT INTO database_rows (id, database_id, created_by, created_at, updated_at) VALUES ('r', 'd', 'u', '', "
      "'');"
      "INSERT INTO database_properties (id, database_id, name, type, created_at) VALUES ('p', 'd', 'n', 'text', "
      "'');"
      "INSERT INTO database_views (id, database_id, name, type, created_by, created_at, updated_at) VALUES ('v', "
      "'d', 'n', 'table', 'u', '', '');"
      "DELETE FROM databases WHERE id = 'd';"));
  // The three counts are added up, so the sum is zero only if the cascade emptied all three child
  // tables.
  EXPECT_EQ(scalar(**db,
                   "SELECT (SELECT count(*) FROM database_rows) + (SELECT count(*) FROM "
                   "database_properties) + (SELECT count(*) FROM database_views)"),
            "0");
}

TEST(DbPool, SixthTakeTimesOutWhileFiveAreHeldByOtherThreads) {
  TempDir temp;
  auto pool = open_db(temp.path(), short_wait(300ms));
  std::promise<void> release;
  // A shared future lets all five threads wait on the same signal; a plain one has a single owner.
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::thread> holders;
  std::atomic<int> holding = 0;
  for (int i = 0; i < 5; ++i) {
    holders.emplace_back([&] {
      auto connection = pool->get();
      ASSERT_TRUE(connection);
      ++holding;
      released.wait();
    });
  }
  while (holding < 5) std::this_thread::yield();
  // All five connections are held from here until the release, so the sixth take can't succeed
  // early. The clock starts before the call and is steady, so the measured time covers the whole
  // 300 ms wait.
  const auto started = std::chrono::steady_clock::now();
  auto sixth = pool->get();
  ASSERT_FALSE(sixth);
  EXPECT_EQ(sixth.error(), "timed out waiting for connection");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  // The holders stay blocked until this signal, so it has to come before the joins.
  release.set_value();
  for (auto& holder : holders) holder.join();
  EXPECT_TRUE(pool->get());  // all given back
}

TEST(DbPool, WaitingTakeGetsTheConnectionGivenBack) {
  TempDir temp;
  // The wait is far longer than the 20 ms sleep below, so the take has ample time to be served by
  // the returned connection.
  auto pool = open_db(temp.path(), short_wait(20s));
  std::vector<PooledConnection> held;
  for (int i = 0; i < 5; ++i) held.push_back(std::move(*pool->get()));
  auto waiting = std::async(std::launch::async, [&] { return pool->get(); });
  // Gives the other thread time to block inside the take. If it is slower than that, it finds the
  // connection already free and the test still passes.
  std::this_thread::sleep_for(20ms);
  // Destroying the handle is what gives its connection back to the pool.
  held.pop_back();
  auto taken = waiting.get();
  EXPECT_TRUE(taken) << taken.error();
}

TEST(DbPool, ConnectionFailingItsCheckIsReplaced) {
  TempDir temp;
  // A connection is marked broken by a temporary table that only it can see.
  auto failed_checks = std::make_shared<std::atomic<int>>(0);
  PoolSettings settings = short_wait();
  // Replaces the pool's own check. The counter is captured as a shared pointer, so copies of the
  // settings count into the same number.
  settings.check = [failed_checks](Connection& connection) -> std::expected<void, std::string> {
    if (scalar(connection, "SELECT count(*) FROM sqlite_temp_master WHERE name = 'broken'") != "0") {
      ++*failed_checks;
      return std::unexpected(std::string("connection is broken"));
    }
    return connection.execute_batch("");
  };
  auto pool = open_db(temp.path(), settings);
  {
    auto first = pool->get();
    ASSERT_TRUE(first);
    // The end of this scope gives the marked connection back, so the takes below can meet it.
    ASSERT_TRUE((*first)->execute_batch("CREATE TEMP TABLE broken (x)"));
  }
  // The broken one is discarded on take and the pool still hands out five good connections.
  std::vector<PooledConnection> held;
  for (int i = 0; i < 5; ++i) {
    auto connection = pool->get();
    ASSERT_TRUE(connection) << connection.error();
    EXPECT_EQ(scalar(**connection, "SELECT count(*) FROM sqlite_temp_master"), "0");
    // A replacement must go through the same setup as the first connections, or foreign keys would
    // be off on it.
    EXPECT_EQ(scalar(**connection, "PRAGMA foreign_keys"), "1");
    held.push_back(std::move(*connection));
  }
  // One failed check means the broken connection was dropped for good; put back into the pool, it
  // would fail again on a later take.
  EXPECT_EQ(*failed_checks, 1);
}

TEST(DbPool, ExpiredConnectionsAreReplacedWhileInUse) {
  TempDir temp;
  PoolSettings settings = short_wait(2s);
  // A connection expires after 5 ms idle or 15 ms of life, and the reaper looks every 2 ms. Each
  // user sleeps 3 ms on every tenth of its 100 passes, at least 30 ms in all, so connections reach
  // their limit while the threads still take them.
  settings.idle_timeout = 5ms;
  settings.max_lifetime = 15ms;
  settings.reaper_interval = 2ms;
  auto pool = open_db(temp.path(), settings);
  std::vector<std::thread> users;
  std::atomic<int> failures = 0;
  // Four users on a pool of five leave one place spare, so a failed take points to the replacing
  // and not to a shortage.
  for (int t = 0; t < 4; ++t) {
    users.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        auto connection = pool->get();
        if (!connection || scalar(**connection, "PRAGMA foreign_keys") != "1") ++failures;
        if (i % 10 == 0) std::this_thread::sleep_for(3ms);  // let some expire
      }
    });
  }
  for (auto& user : users) user.join();
  EXPECT_EQ(failures, 0);
  std::vector<PooledConnection> held;
  // An expired connection that was still counted would use up a place, and one of these five takes
  // would time out.
  for (int i = 0; i < 5; ++i) {
    auto connection = pool->get();
    ASSERT_TRUE(connection) << connection.error();
    held.push_back(std::move(*connection));
  }
}

TEST(DbPool, MoveAssigningGivesTheHeldConnectionBack) {
  TempDir temp;
  auto pool = open_db(temp.path());
  auto kept = pool->get();
  ASSERT_TRUE(kept);
  // Each pass holds two connections for a moment, and the assignment must return the older one. If
  // it were lost, the five places would be used up after four passes.
  for (int i = 0; i < 10; ++i) *kept = std::move(*pool->get());
  std::vector<PooledConnection> held;
  // Four and not five, because kept still holds one.
  for (int i = 0; i < 4; ++i) {
    auto connection = pool->get();
    ASSERT_TRUE(connection) << connection.error();
    held.push_back(std::move(*connection));
  }
}

TEST(DbPool, TimeOutNamesTheLastConnectionError) {
  TempDir temp;
  // A regular file stands where the path needs a directory, so SQLite can't open anything below
  // it.
  std::ofstream(temp.path() / "not-a-dir");
  auto pool = DbPool::create(temp.path() / "not-a-dir" / "ombry.db", short_wait(100ms));
  ASSERT_FALSE(pool);
  // The last open error follows the colon. When all connections are merely in use, as in the
  // sixth-take test, the message ends before it.
  EXPECT_EQ(pool.error(), "timed out waiting for connection: unable to open database file");
}

TEST(Clock, FractionDigitsFollowTheSubSecondPart) {
  using namespace std::chrono;
  const sys_seconds base = sys_days{2026y / 3 / 4} + 5h + 6min + 7s;
  // The fraction has zero, three, six or nine digits, the shortest group that loses nothing. So
  // 120 ms gives .120, and 1000 ns, which is one microsecond, gives .000001 with its leading
  // zeros.
  struct Case {
    nanoseconds fraction;
    const char* expected;
  } const cases[] = {
      {0ns, "2026-03-04T05:06:07+00:00"},
      {120ms, "2026-03-04T05:06:07.120+00:00"},
      {123456us, "2026-03-04T05:06:07.123456+00:00"},
      {1000ns, "2026-03-04T05:06:07.000001+00:00"},
      {123456789ns, "2026-03-04T05:06:07.123456789+00:00"},
  };
  for (const auto& c : cases) {
    // The cast fits the sum to the clock's own tick. The nine-digit case needs a clock that counts
    // nanoseconds; a coarser one would cut its last digits.
    EXPECT_EQ(local_store::format_rfc3339(time_point_cast<system_clock::duration>(base + c.fraction)), c.expected);
  }
}

AppHandle app_on(const std::filesystem::path& dir) {
  // The path is captured by value, because the handle keeps the function after the reference
  // parameter has gone.
  return AppHandle([dir] { return std::expected<std::filesystem::path, std::string>(dir); }, nullptr);
}

TEST(SetupHook, FirstAndSecondStartRegisterThePool) {
  TempDir temp;
  const auto dir = temp.path() / "data" / "app.ombry.desktop";
  for (int start = 0; start < 2; ++start) {
    // Each pass has its own handle, so the second start meets the directories and database that
    // the first one left on disk.
    const auto app = app_on(dir);
    auto setup = setup_hook(app, {.start_sync_engine = false, .pool = short_wait()});
    ASSERT_TRUE(setup) << setup.error();
    EXPECT_TRUE(std::filesystem::is_directory(dir / "files" / "pending"));
    EXPECT_TRUE(std::filesystem::exists(dir / "ombry.db"));
    ASSERT_NE(app.state().get<DbPool>(), nullptr);
    EXPECT_TRUE(app.state().get<DbPool>()->get());
  }
}

TEST(SetupHook, FileNamedFilesStopsBeforeTheDatabaseIsOpened) {
  TempDir temp;
  // A regular file takes the name the cache directory needs, so creating files/pending must fail.
  std::ofstream(temp.path() / "files") << "in the way";
  const auto app = app_on(temp.path());
  auto setup = setup_hook(app, {.start_sync_engine = false, .pool = short_wait()});
  ASSERT_FALSE(setup);
  EXPECT_TRUE(setup.error().starts_with("failed to create file cache directories: ")) << setup.error();
  // Something must follow the prefix, but the system's wording varies and is not compared.
  EXPECT_GT(setup.error().size(), std::string("failed to create file cache directories: ").size());
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "ombry.db"));
  EXPECT_EQ(app.state().get<DbPool>(), nullptr);

  // The test host stops the same way: the message on stderr, a failing exit, no answers.
  const std::string command =
      std::string(OMBRY_CMD_PATH) + " --data-dir '" + temp.path().string() + "' </dev/null 2>&1";
  // The command joins stderr to the pipe, and its empty input lets a host that did start reach the
  // end of its commands instead of waiting.
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  // The output is read to its end before pclose, so the child can't block on a full pipe while
  // being waited for.
  for (int c; (c = std::fgetc(pipe)) != EOF;) output.push_back(static_cast<char>(c));
  const int status = pclose(pipe);
  EXPECT_TRUE(output.starts_with("failed to create file cache directories: ")) << output;
  // pclose gives a wait status and not the plain exit code, so the test asks only that it is not
  // zero.
  EXPECT_NE(status, 0);
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "ombry.db"));
}

TEST(SetupHook, DatabaseThatCannotBeOpenedStopsWithItsMessage) {
  TempDir temp;
  std::filesystem::create_directories(temp.path() / "ombry.db");  // a directory in the file's place
  const auto app = app_on(temp.path());
  // A failed open is reported when the pool's wait runs out, so a short wait keeps the test quick.
  auto setup = setup_hook(app, {.start_sync_engine = false, .pool = short_wait(100ms)});
  ASSERT_FALSE(setup);
  EXPECT_TRUE(setup.error().starts_with("failed to initialize local SQLite database: ")) << setup.error();
  // The file cache step runs before the database step, and what it made stays in place when the
  // later step fails.
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "files" / "pending"));
  EXPECT_EQ(app.state().get<DbPool>(), nullptr);
}

}  // namespace
}  // namespace ombry
