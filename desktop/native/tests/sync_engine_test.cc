// The sync engine's cycles against a loopback service, with shortened pauses: the events it
// emits for each probe result and queue state, and the URL it probes.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http_test_server.h"
#include "sync_engine/sync_engine.h"
#include "test_support.h"

namespace ombry {
namespace {

using namespace std::chrono_literals;
using testing::HttpTestServer;
using testing::TestApp;

struct Event {
  std::string name;
  std::string payload;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& event) { return out << event.name << " " << event.payload; }

Event status(const char* status, int pending) {
  return {"sync-status", std::string(R"({"status":")") + status + R"(","pending":)" + std::to_string(pending) + "}"};
}
Event replay(int pending) { return {"sync-replay-request", std::to_string(pending)}; }

// Runs the engine on its own thread until it has emitted `count` events, then stops it.
// `on_event` plays the web application: it runs on the engine thread as each event arrives.
std::vector<Event> run_engine(TestApp& app, const std::string& base_url, std::size_t count,
                              std::function<void(const Event&)> on_event = {}) {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Event> events;
  app.app().set_event_sink([&](std::string_view name, std::string payload) {
    const Event event{std::string(name), std::move(payload)};
    if (on_event) on_event(event);
    const std::lock_guard lock(mutex);
    events.push_back(event);
    arrived.notify_all();
  });
  {
    sync_engine::SyncEngine engine(app.app(), base_url, 10ms, 10ms);
    std::jthread thread([&engine](std::stop_token stop) { engine.run(stop); });
    std::unique_lock lock(mutex);
    // A safety bound only; the engine normally gets there within milliseconds.
    arrived.wait_for(lock, 30s, [&] { return events.size() >= count; });
  }  // stops and joins the engine
  app.app().set_event_sink(nullptr);
  events.resize(std::min(events.size(), count));
  return events;
}

void queue(TestApp& app, const std::string& operation, const std::string& type, const std::string& id) {
  ASSERT_TRUE(app.invoke("enqueue_sync_entry",
                         {{"operation", operation}, {"entity_type", type}, {"entity_id", id}, {"payload", "{}"}})
                  .has_value());
}

// The web application's replay: each entry sent, deleted on success, marked when rejected.
void replay_queue(TestApp& app, const std::function<bool(const Json&)>& accepted) {
  const Json list = Json::parse(app.invoke("get_sync_queue_entries").value().get<std::string>());
  for (const Json& entry : list) {
    if (accepted(entry)) {
      app.invoke("delete_sync_queue_entry", {{"entry_id", entry["id"]}});
      app.invoke("clear_dirty_flag", {{"entity_type", entry["entity_type"]}, {"entity_id", entry["entity_id"]}});
    } else {
      app.invoke("mark_sync_entry_failed", {{"entry_id", entry["id"]}, {"error", "rejected"}});
    }
  }
}

TEST(SyncEngine, OfflineWhenTheProbeFails) {
  HttpTestServer server;
  server.set_reply("/api/v1/health", {503});
  HttpTestServer not_found;  // answers 404 everywhere
  struct Case {
    const char* name;
    std::string url;
  } const cases[] = {
      {"503", server.url()},
      {"404", not_found.url()},
      {"closed port", HttpTestServer::closed_url()},
      {"not a URL", "localhost"},
  };
  for (const auto& c : cases) {
    TestApp app;
    for (const char* id : {"a", "b", "c"}) queue(app, "updatePage", "page", id);
    // Every cycle reports the same, and nothing is compacted or replayed.
    EXPECT_EQ(run_engine(app, c.url, 2), (std::vector{status("offline", 3), status("offline", 3)})) << c.name;
    EXPECT_EQ(app.invoke("get_sync_queue_count").value(), 3) << c.name;
  }
}

TEST(SyncEngine, SyncedWithAnEmptyQueueAndTheProbeUrl) {
  HttpTestServer server;
  server.set_reply("/api/v1/health", {204});
  for (const char* suffix : {"", "/", "//"}) {
    TestApp app;
    // A second `synced` right after the first shows that no replay was requested between.
    EXPECT_EQ(run_engine(app, server.url() + suffix, 2), (std::vector{status("synced", 0), status("synced", 0)}))
        << suffix;
  }
  for (const auto& path : server.requests()) EXPECT_EQ(path, "/api/v1/health");
  EXPECT_GE(server.requests().size(), 6u);
}

TEST(SyncEngine, CompactionToEmptyNeedsNoReplay) {
  HttpTestServer server;
  server.set_reply("/api/v1/health", {200});
  TestApp app;
  queue(app, "createRow", "row", "r1");
  queue(app, "deleteRow", "row", "r1");
  EXPECT_EQ(run_engine(app, server.url(), 2), (std::vector{status("synced", 0), status("synced", 0)}));
  EXPECT_EQ(app.invoke("get_sync_queue_count").value(), 0);
}

TEST(SyncEngine, ReplayedInTime) {
  HttpTestServer server;
  server.set_reply("/api/v1/health", {200});
  TestApp app;
  for (const char* id : {"a", "b", "c", "d"}) queue(app, "updatePage", "page", id);
  const auto events = run_engine(app, server.url(), 4, [&](const Event& event) {
    if (event.name == "sync-replay-request") replay_queue(app, [](const Json&) { return true; });
  });
  EXPECT_EQ(events, (std::vector{status("syncing", 4), replay(4), status("synced", 0), status("synced", 0)}));
}

TEST(SyncEngine, RejectedEntryEndsInError) {
  HttpTestServer server;
  server.set_reply("/api/v1/health", {200});
  TestApp app;
  for (const char* id : {"a", "b", "c", "d"}) queue(app, "updatePage", "page", id);
  const auto events = run_engine(app, server.url(), 6, [&](const Event& event) {
    if (event.name == "sync-replay-request") {
      replay_queue(app, [](const Json& entry) { return entry["entity_id"] != "c"; });
    }
  });
  EXPECT_EQ(events, (std::vector{status("syncing", 4), replay(4), status("syncing", 1), status("syncing", 1), replay(1),
                                 status("error", 1)}));
  EXPECT_EQ(app.query("SELECT entity_id FROM sync_queue"), (std::vector<std::vector<std::string>>{{"c"}}));
}

}  // namespace
}  // namespace ombry
