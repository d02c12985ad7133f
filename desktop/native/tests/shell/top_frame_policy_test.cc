// Where the window's top frame may go: the app origin, a sign-in that returns to the app, nothing
// else.
#include "shell/webkit/top_frame_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombry::shell::webkit {
namespace {

// Gives judge_top_frame_document an address and a signing-in flag, then checks both the verdict
// and the flag it leaves behind. That flag is the state carried from one navigation to the next:
// an accepted authorisation page sets it, other https pages load while it is set, and a return to
// the app origin clears it. This list holds the origins that may start a sign-in. The remaining
// tests cover is_unloadable_address and origin_of, which take nothing but the address.
const std::vector<std::string> kSignIn{"http://localhost:8080", "https://accounts.google.com"};
constexpr const char* kReturn = "redirect_uri=ombry%3A%2F%2Flocalhost%2Fauth%2Fcallback%2Fgoogle";

TEST(TopFramePolicy, DocumentsOfTheTopFrame) {
  using enum TopFrameVerdict;
  struct Case {
    std::string uri;
    // The flag as earlier navigations left it.
    bool signing_in_before;
    TopFrameVerdict verdict;
    // A refused address leaves the flag as it was, so the ombry-local row stays true during a
    // sign-in.
    bool signing_in_after;
  } const cases[] = {
      {"ombry://localhost/", false, load, false},
      {"ombry://localhost/app/page/x?y#z", false, load, false},
      {"OMBRY://LOCALHOST/app", false, load, false},
      // Only the app origin, not a look-alike.
      {"ombry://localhost.evil/", false, refuse, false},
      {"ombry://localhost:8080/", false, refuse, false},
      {"ombry://evil/", false, refuse, false},
      {"ombry-local://localhost/file-1", false, refuse, false},
      {"file:///etc/passwd", false, refuse, false},
      {"blob:ombry://localhost/0b5c", false, refuse, false},
      {"about:blank", false, refuse, false},
      {"", false, refuse, false},
      // Web pages go to the system's browser.
      {"http://127.0.0.1:41234/other", false, hand_to_system, false},
      {"https://example.com/", false, hand_to_system, false},
      {"http://localhost:8080/api/v1/health", false, hand_to_system, false},
      // A sign-in: the authorisation page of a sign-in origin that returns to the app's callback.
      {std::string("http://localhost:8080/api/v1/auth/oauth/authorize?provider=google&") + kReturn, false, load, true},
      {std::string("https://accounts.google.com/o/oauth2/v2/auth?client_id=c&") + kReturn + "&state=s", false, load,
       true},
      {std::string("https://evil.example/authorize?") + kReturn, false, hand_to_system, false},
      {std::string("http://localhost:8081/authorize?") + kReturn, false, hand_to_system, false},
      {"https://accounts.google.com/o/oauth2/v2/auth?redirect_uri=https%3A%2F%2Fevil.example%2Fauth%2Fcallback%2Fg",
       false, hand_to_system, false},
      {"https://accounts.google.com/o/oauth2/v2/auth?redirect_uri=ombry%3A%2F%2Flocalhost%2Fapp", false, hand_to_system,
       false},
      {"https://accounts.google.com/o/oauth2/v2/auth", false, hand_to_system, false},
      // The provider's own pages follow while signing in, until the app is back.
      {"https://accounts.google.com/signin/challenge", true, load, true},
      {"https://myaccount.google.com/", true, load, true},
      {"ombry://localhost/auth/callback/google?code=c&state=s", true, load, false},
      {"ombry-local://localhost/file-1", true, refuse, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    // A fresh copy for each row, because the call may change it and no row should depend on the
    // one before.
    bool signing_in = c.signing_in_before;
    EXPECT_EQ(judge_top_frame_document(c.uri, signing_in, kSignIn), c.verdict);
    EXPECT_EQ(signing_in, c.signing_in_after);
  }
}

TEST(TopFramePolicy, AddressesWebKitCannotLoad) {
  struct Case {
    const char* uri;
    // True for schemes such as mailto and tel, in either letter case, and for an unknown scheme.
    // An address without a scheme gives false.
    bool unloadable;
  } const cases[] = {
      {"mailto:someone@example.com", true},
      {"MAILTO:x@y", true},
      {"tel:+331234", true},
      {"sms:123", true},
      {"x-unknown:thing", true},
      {"http://a/", false},
      {"https://a/", false},
      {"ombry://localhost/", false},
      {"ombry-local://localhost/f", false},
      {"about:blank", false},
      {"data:text/plain,x", false},
      {"blob:ombry://localhost/1", false},
      {"file:///tmp/x", false},
      {"relative/path", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_unloadable_address(c.uri), c.unloadable) << c.uri;
}

// Scheme and host come out in lower case, a written port is kept, and path and query are dropped.
// No port is added when none is written.
TEST(TopFramePolicy, OriginsAreSchemeHostAndPort) {
  EXPECT_EQ(origin_of("HTTP://LocalHost:8080/x?y"), "http://localhost:8080");
  EXPECT_EQ(origin_of("https://example.com/"), "https://example.com");
  EXPECT_EQ(origin_of("ombry://localhost"), "ombry://localhost");
  // An address without a host has no origin, and the result is an empty string, as it is for text
  // that is not a URI.
  EXPECT_EQ(origin_of("mailto:a@b"), "");
  EXPECT_EQ(origin_of("not a uri"), "");
}

}  // namespace
}  // namespace ombry::shell::webkit
