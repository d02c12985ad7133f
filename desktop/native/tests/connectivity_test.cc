// check_server_reachable against loopback services: statuses, URLs that are never sent, and
// calls that overlap a slow one without holding up anything else.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <future>
#include <string>
#include <vector>

#include "commands/connectivity/check_server_reachable.h"
#include "http_test_server.h"
#include "test_support.h"

namespace ombry {
namespace {

using namespace std::chrono_literals;
using commands::connectivity::check_server_reachable;
using testing::HttpTestServer;
using testing::TestApp;

TEST(Connectivity, AnswersByStatus) {
  HttpTestServer ok, no_content, unavailable, not_found;
  ok.set_reply("/api/v1/health", {200});
  no_content.set_reply("/api/v1/health", {204});
  unavailable.set_reply("/api/v1/health", {503});
  ok.set_reply("/base/api/v1/health", {200});
  struct Case {
    std::string url;
    bool reachable;
  } const cases[] = {
      {ok.url(), true},
      {ok.url() + "/", true},
      {ok.url() + "//", true},
      {ok.url() + "/base///", true},
      {no_content.url(), true},
      {unavailable.url(), false},
      {not_found.url(), false},
      {HttpTestServer::closed_url(), false},
      {"http://ombry-test-host.invalid", false},
  };
  // Run concurrently so that no case waits for another.
  std::vector<std::future<bool>> answers;
  for (const auto& c : cases) answers.push_back(std::async(std::launch::async, check_server_reachable, c.url));
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].get(), cases[i].reachable) << cases[i].url;
  }
  // Trailing slashes never reach the service.
  auto paths = ok.requests();
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths,
            (std::vector<std::string>{"/api/v1/health", "/api/v1/health", "/api/v1/health", "/base/api/v1/health"}));
}

TEST(Connectivity, InvalidUrlsSendNothing) {
  HttpTestServer server;
  server.set_reply("/api/v1/health", {200});
  const std::string host_port = server.url().substr(std::string("http://").size());
  for (const std::string& url : {std::string(""), std::string("/"), host_port, "ftp://" + host_port,
                                 std::string("http://"), std::string("not a url")}) {
    EXPECT_FALSE(check_server_reachable(url)) << url;
  }
  EXPECT_TRUE(server.requests().empty());
}

// A service that answers after 6 s is unreachable; while that call waits, ten more calls and a
// synchronous command are all answered.
TEST(Connectivity, SlowAnswerTimesOutWithoutBlockingOthers) {
  HttpTestServer slow, fast;
  slow.set_reply("/api/v1/health", {200, 6s});
  fast.set_reply("/api/v1/health", {200});
  TestApp app;
  auto pending = std::async(std::launch::async, [&] {
    return app.invoke("check_server_reachable", {{"server_url", slow.url()}});
  });
  // The slow request has reached the service before the others start.
  while (slow.requests().empty()) std::this_thread::sleep_for(1ms);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(app.invoke("check_server_reachable", {{"server_url", fast.url()}}).value(), true) << i;
  }
  EXPECT_EQ(app.invoke("get_sync_queue_count").value(), 0);
  EXPECT_EQ(pending.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(pending.get().value(), false);
  EXPECT_EQ(fast.requests().size(), 10u);
  EXPECT_FALSE(app.invoke("check_server_reachable", {{"server_url", 5}}).has_value());
}

}  // namespace
}  // namespace ombry
