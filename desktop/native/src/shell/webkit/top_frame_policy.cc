// Where the window's top frame may go. Any thread.
#include "shell/webkit/top_frame_policy.h"

#include <algorithm>

#include <glib.h>

#include "shell/webkit/application.h"
#include "shell/webkit/glib_util.h"
#include "shell/webkit/plugins.h"

namespace ombry::shell::webkit {
namespace {

// Decides whether a document may replace the page in the top frame, by comparing origins and by
// looking inside authorisation requests. Reaching the app origin ends a sign-in; one begins at a
// listed origin whose redirect_uri leads back to the app's callback. That state lives in the
// caller's signing_in flag, so the same flag has to be passed for each document of a window. What
// no rule lets in is refused or handed to the system.
struct UriFree {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
struct TableFree {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

// The view is copied because GLib needs a terminated string. The ENCODED flag keeps percent
// escapes as they are, and an address that does not parse gives null.
std::unique_ptr<GUri, UriFree> parse(std::string_view uri) {
  return std::unique_ptr<GUri, UriFree>(g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
  return out;
}

// An authorisation request returning to the app's own sign-in callback.
bool returns_to_app_callback(std::string_view uri) {
  const auto parsed = parse(uri);
  if (!parsed || !g_uri_get_query(parsed.get())) return false;
  // The query is still escaped here, so an escaped & inside a value does not split it; this call
  // decodes the values.
  const std::unique_ptr<GHashTable, TableFree> params(
      g_uri_parse_params(g_uri_get_query(parsed.get()), -1, "&", G_URI_PARAMS_NONE, nullptr));
  if (!params) return false;
  // The string belongs to the table and is valid only while params lives.
  const auto* redirect = static_cast<const char*>(g_hash_table_lookup(params.get(), "redirect_uri"));
  if (!redirect) return false;
  const auto target = parse(redirect);
  if (!target || origin_of(redirect) != kAppOrigin || !g_uri_get_path(target.get())) return false;
  // The closing slash counts: /auth/callback/x passes, /auth/callback does not.
  return std::string_view(g_uri_get_path(target.get())).starts_with("/auth/callback/");
}

}  // namespace

std::string origin_of(std::string_view uri) {
  const auto parsed = parse(uri);
  if (!parsed || !g_uri_get_scheme(parsed.get()) || !g_uri_get_host(parsed.get())) return {};
  std::string origin = lower(g_uri_get_scheme(parsed.get())) + "://" + lower(g_uri_get_host(parsed.get()));
  if (g_uri_get_port(parsed.get()) > 0) origin += ":" + std::to_string(g_uri_get_port(parsed.get()));
  return origin;
}

TopFrameVerdict judge_top_frame_document(std::string_view uri, bool& signing_in,
                                         std::span<const std::string> sign_in_origins) {
  const std::string origin = origin_of(uri);
  if (!origin.empty() && origin == kAppOrigin) {
    signing_in = false;
    return TopFrameVerdict::load;
  }
  const std::string_view scheme = origin.substr(0, origin.find(':'));
  const bool web = scheme == "http" || scheme == "https";
  if (web && signing_in) return TopFrameVerdict::load;
  if (web && std::ranges::find(sign_in_origins, origin) != sign_in_origins.end() && returns_to_app_callback(uri)) {
    signing_in = true;
    return TopFrameVerdict::load;
  }
  return is_external_uri(uri) ? TopFrameVerdict::hand_to_system : TopFrameVerdict::refuse;
}

bool is_unloadable_address(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = lower(uri.substr(0, colon));
  static constexpr std::string_view kLoadable[] = {"http",  "https", "ombry", "ombry-local",
                                                   "about", "data",  "blob",  "file"};
  return std::ranges::find(kLoadable, scheme) == std::end(kLoadable);
}

}  // namespace ombry::shell::webkit
