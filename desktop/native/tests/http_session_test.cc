// The HTTP session against loopback servers: proxies from the environment, redirects, time-outs,
// refused ports, TLS checks, connection reuse; and how the environment's proxy variables are read.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "http_test_server.h"
#include "net/http_session.h"
#include "net/proxy_env.h"
#include "tls_test_server.h"

namespace ombry {
namespace {

using namespace std::chrono_literals;
using net::GetSettings;
using net::HttpSession;
using testing::HttpTestServer;
using testing::TlsTestServer;

// These tests check how proxy variables are parsed and how an HttpSession behaves against scripted
// servers on loopback. The parsing test hands in its own lookup function and leaves the process
// environment alone. The session tests first install a ProxyEnvironment, then create the session,
// so that proxy settings of the machine cannot change the result. They then issue GETs through a
// small helper and compare the answer or error text with what the servers recorded. The request
// and connection counts matter as much as the status, since they show which server was reached and
// how often.
constexpr const char* kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Sets the proxy variables of the process for one test (every other one unset), and puts back
// what was there.
class ProxyEnvironment {
 public:
  // Clears all eight variables before setting the given ones, so a test sees exactly its own
  // values. Names in the map must come from kProxyVariables, because the destructor unsets only
  // those.
  explicit ProxyEnvironment(const std::map<std::string, std::string>& values) {
    for (const char* name : kProxyVariables) {
      // The value is copied before unsetenv, after which the pointer from getenv may no longer be
      // valid. A variable that was set but empty is saved too, and comes back as empty rather than
      // unset.
      if (const char* old = std::getenv(name)) saved_[name] = old;
      ::unsetenv(name);
    }
    for (const auto& [name, value] : values) ::setenv(name.c_str(), value.c_str(), 1);
  }
  // Unsets everything first, so variables that the test added and that did not exist before
  // disappear as well.
  ~ProxyEnvironment() {
    for (const char* name : kProxyVariables) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  // A copy would restore the environment a second time when it is destroyed, possibly over the
  // values of another test.
  ProxyEnvironment(const ProxyEnvironment&) = delete;
  ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

 private:
  std::map<std::string, std::string> saved_;
};

// Throws the reason when creation fails, which GoogleTest reports as a failure of the running
// test. The explicit move is needed because the session sits inside the expected and would
// otherwise be copied.
HttpSession session(GetSettings settings = {}) {
  auto made = HttpSession::create(std::move(settings));
  if (!made) throw std::runtime_error(made.error());
  return std::move(*made);
}

// Appends the pieces of the body in order, or drops them when body is null. Returning true asks
// for the next piece; returning false would end the GET with an error.
std::expected<net::Answer, std::string> get(HttpSession& s, const std::string& url, std::string* body = nullptr) {
  return s.get(url, [&](std::string_view piece) {
    if (body) body->append(piece);
    return true;
  });
}

TEST(ProxyEnv, ReadsTheVariablesAsTheCommandLineToolsDo) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    Env env;
    // Empty means no proxy at all, which is also the result of a no_proxy star despite a set
    // http_proxy.
    std::optional<net::ProxySettings> expected;
  } const cases[] = {
      {"nothing set", {}, std::nullopt},
      {"empty values", {{"http_proxy", ""}, {"https_proxy", ""}}, std::nullopt},
      {"http only", {{"http_proxy", "http://p:3128"}}, net::ProxySettings{"http://p:3128", "", {}}},
      {"upper-case HTTP_PROXY is not read", {{"HTTP_PROXY", "http://p:3128"}}, std::nullopt},
      {"https in either case", {{"HTTPS_PROXY", "http://s:8080"}}, net::ProxySettings{"", "http://s:8080", {}}},
      {"lower case first",
       {{"https_proxy", "http://a:1"}, {"HTTPS_PROXY", "http://b:2"}},
       net::ProxySettings{"", "http://a:1", {}}},
      {"all_proxy fills both",
       {{"all_proxy", "socks5://s:1080"}},
       net::ProxySettings{"socks5://s:1080", "socks5://s:1080", {}}},
      {"the scheme's own variable wins over all_proxy",
       {{"ALL_PROXY", "http://all:1"}, {"http_proxy", "http://h:2"}},
       net::ProxySettings{"http://h:2", "http://all:1", {}}},
      {"no scheme means http", {{"http_proxy", "p:3128"}}, net::ProxySettings{"http://p:3128", "", {}}},
      {"no_proxy list",
       {{"http_proxy", "http://p:1"}, {"no_proxy", "localhost, .corp.test,10.0.0.0/8 127.0.0.1"}},
       net::ProxySettings{"http://p:1", "", {"localhost", ".corp.test", "10.0.0.0/8", "127.0.0.1"}}},
      {"NO_PROXY read too",
       {{"http_proxy", "http://p:1"}, {"NO_PROXY", "a.test"}},
       net::ProxySettings{"http://p:1", "", {"a.test"}}},
      {"no_proxy star is direct", {{"http_proxy", "http://p:1"}, {"no_proxy", "*"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Behaves like getenv: null for an unset variable, a pointer to an empty string for an empty
    // one. The pointers stay valid because the table outlives the call.
    const auto settings = net::proxy_settings_from([&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    // Must be fatal: the comparisons below dereference both optionals and need them to be filled
    // alike.
    ASSERT_EQ(settings.has_value(), c.expected.has_value()) << c.name;
    if (!settings) continue;
    EXPECT_EQ(settings->http, c.expected->http) << c.name;
    EXPECT_EQ(settings->https, c.expected->https) << c.name;
    EXPECT_EQ(settings->ignore_hosts, c.expected->ignore_hosts) << c.name;
  }
}

// http_proxy reaches a plain http GET as the absolute URL; https goes through the proxy as a
// tunnel; no_proxy and hosts of no proxied scheme go direct.
TEST(HttpSession, FollowsTheProxiesOfTheEnvironment) {
  HttpTestServer proxy, direct;
  // The test server looks replies up by the request target as sent, so a proxied request needs the
  // absolute URL as its key. Names under .invalid never resolve, so a 204 can come only through
  // the proxy.
  proxy.set_reply("http://ombry-test-host.invalid/api/v1/health", {204});
  direct.set_reply("/api/v1/health", {200});
  {
    const ProxyEnvironment env({{"http_proxy", proxy.url()}});
    HttpSession s = session();
    const auto answer = get(s, "http://ombry-test-host.invalid/api/v1/health");
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->status, 204u);
    // No https proxy: a direct try of the unresolvable host fails.
    EXPECT_FALSE(get(s, "https://ombry-test-host.invalid/api/v1/health").has_value());
  }
  {
    const ProxyEnvironment env({{"https_proxy", proxy.url()}});
    HttpSession s = session();
    // The proxy refuses the tunnel (it answers 404 to CONNECT): never a success.
    const auto answer = get(s, "https://ombry-test-host.invalid/api/v1/health");
    // Both an error and a passed-on 404 are accepted. The value_or keeps the failure message from
    // reading an answer that is not there.
    EXPECT_TRUE(!answer || answer->status == 404) << answer.value_or(net::Answer{}).status;
  }
  for (const char* no_proxy : {"127.0.0.1", "*", "localhost,127.0.0.1"}) {
    const ProxyEnvironment env({{"http_proxy", proxy.url()}, {"no_proxy", no_proxy}});
    HttpSession s = session();
    const auto answer = get(s, direct.url("/api/v1/health"));
    ASSERT_TRUE(answer.has_value()) << no_proxy << ": " << answer.error();
    EXPECT_EQ(answer->status, 200u) << no_proxy;
  }
  // Exactly two entries: the plain GET and the CONNECT target with its port. The https GET without
  // an https proxy and the three no_proxy GETs must leave no trace here.
  EXPECT_EQ(proxy.requests(),
            (std::vector<std::string>{"http://ombry-test-host.invalid/api/v1/health", "ombry-test-host.invalid:443"}));
  // One request for each of the three no_proxy values.
  EXPECT_EQ(direct.requests().size(), 3u);
}

TEST(HttpSession, FollowsRedirectsByItsSettings) {
  HttpTestServer server, other;
  auto redirect = [](int status, std::string to) {
    return HttpTestServer::Reply{.status = status, .headers = {{"Location", to}}};
  };
  other.set_reply("/end", {200, 0ms, "arrived"});
  server.set_reply("/relative", redirect(302, "/absolute"));
  server.set_reply("/absolute", redirect(301, other.url("/end")));
  // Builds /loop0 to /loop11, each pointing to the next, so a start at /loopN takes 12 - N
  // redirects to reach /loop12: 10 from /loop2, 11 from /loop1, and 4 from /loop8, one more than
  // its limit of 3.
  for (int i = 0; i < 12; ++i)
    server.set_reply("/loop" + std::to_string(i), redirect(307, "/loop" + std::to_string(i + 1)));
  server.set_reply("/loop12", {200});
  // Without a Location there is nowhere to go, and the 302 itself is the answer, not an error.
  server.set_reply("/no-location", {302});
  server.set_reply("/to-ftp", redirect(302, "ftp://127.0.0.1/x"));
  // Used with redirects_to_http off. The first URL is plain http as well and is still requested:
  // the setting concerns redirect targets only.
  server.set_reply("/to-http", redirect(308, other.url("/end")));
  const ProxyEnvironment env({});
  struct Case {
    std::string path;
    GetSettings settings;
    std::optional<unsigned> status;  // empty: an error containing `error`
    std::string error;
  } const cases[] = {
      {"/relative", {}, 200, ""},
      {"/loop2", {}, 200, ""},  // 10 redirects
      {"/loop1", {}, std::nullopt, "more than 10 redirects"},
      {"/loop8", {.max_redirects = 3}, std::nullopt, "more than 3 redirects"},
      {"/no-location", {}, 302, ""},
      {"/to-ftp", {}, std::nullopt, "not http or https: ftp://127.0.0.1/x"},
      {"/to-http",
       {.redirects_to_http = false},
       std::nullopt,
       "redirect to a URL that is not https: " + other.url("/end")},
  };
  for (const auto& c : cases) {
    HttpSession s = session(c.settings);
    std::string body;
    const auto answer = get(s, server.url(c.path), &body);
    if (c.status) {
      ASSERT_TRUE(answer.has_value()) << c.path << ": " << answer.error();
      EXPECT_EQ(answer->status, *c.status) << c.path;
    } else {
      ASSERT_FALSE(answer.has_value()) << c.path;
      EXPECT_NE(answer.error().find(c.error), std::string::npos) << c.path << ": " << answer.error();
    }
  }
  // Only /relative gets as far as the second server. A second entry would mean that the refused
  // /to-http redirect had been followed.
  EXPECT_EQ(other.requests(), (std::vector<std::string>{"/end"}));
}

TEST(HttpSession, FailuresAreErrorsWithTheirReason) {
  HttpTestServer slow;
  // Far longer than the 200 ms time-out of the case. The server's destructor wakes the waiting
  // reply, so the test does not sit out the 3 seconds.
  slow.set_reply("/slow", {200, 3s});
  const ProxyEnvironment env({});
  struct Case {
    std::string url;
    GetSettings settings;
    std::string error;
  } const cases[] = {
      {slow.url("/slow"), {.total_timeout = 200ms}, "timed out after 200 ms"},
      {HttpTestServer::closed_url() + "/x", {}, "Connection refused"},
      {"http://ombry-test-host.invalid/x", {}, "ombry-test-host.invalid"},
      {"ftp://127.0.0.1/x", {}, "not an http or https URL: ftp://127.0.0.1/x"},
  };
  for (const auto& c : cases) {
    HttpSession s = session(c.settings);
    const auto answer = get(s, c.url);
    ASSERT_FALSE(answer.has_value()) << c.url;
    // A substring is enough, as the wording around it may come from the system. For the
    // unresolvable host only its name is required.
    EXPECT_NE(answer.error().find(c.error), std::string::npos) << c.url << ": " << answer.error();
  }
}

// The server's certificate is self-signed: the handshake is refused and no request is sent.
TEST(HttpSession, RefusesAnHttpsServerThatTheSystemDoesNotTrust) {
  const ProxyEnvironment env({});
  TlsTestServer server;
  HttpSession s = session();
  const auto answer = get(s, server.url("/api/v1/health"));
  ASSERT_FALSE(answer.has_value());
  EXPECT_NE(answer.error().find("certificate"), std::string::npos) << answer.error();
  // The refusal happened while talking to this server, and the session did not connect again after
  // it.
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(server.requests(), 0);
}

TEST(HttpSession, ReusesItsConnectionAndHandsOnTheBody) {
  const ProxyEnvironment env({});
  HttpTestServer server;
  // Has to come before the first GET: by default the server closes after each answer, and the
  // three GETs would then need three connections.
  server.keep_connections_open();
  const std::string big(200'000, 'x');
  server.set_reply("/big", {200, 0ms, big});
  server.set_reply("/small", {404, 0ms, "nothing"});
  HttpSession s = session();
  // Big, small, big: the 404 in the middle has a body too, which must be read to its end before
  // the connection can serve the next request.
  for (int i = 0; i < 3; ++i) {
    std::string body;
    const auto answer = get(s, server.url(i == 1 ? "/small" : "/big"), &body);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(body, i == 1 ? "nothing" : big);
    // The bytes counted while receiving and the length announced in the header must both match
    // what the receiver got, for the error status as well.
    EXPECT_EQ(answer->body_bytes, body.size());
    EXPECT_EQ(answer->content_length, body.size());
  }
  EXPECT_EQ(server.connections(), 1u);
  // A receiver that stops ends the GET with an error.
  const auto stopped = s.get(server.url("/big"), [](std::string_view) { return false; });
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error(), "stopped by the receiver");
}

}  // namespace
}  // namespace ombry
