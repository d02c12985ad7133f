// Opener plugin: links that target a new window, or are clicked with Ctrl or Shift, go to the
// system's default handler when their address is http, https, mailto or tel; the window keeps its
// page. So does the top frame when it would leave the app origin (top_frame_policy.h): WebKit says
// whether a navigation is the top frame's only once its response is there, so documents are
// judged then, and addresses it cannot load at all when they are asked for. Main thread only.
#include <cstdio>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "shell/webkit/glib_util.h"
#include "shell/webkit/plugins.h"
#include "shell/webkit/top_frame_policy.h"

namespace ombry::shell::webkit {
namespace {

void open_external(const char* uri) {
  if (!uri || !is_external_uri(uri)) return;
  g_app_info_launch_default_for_uri_async(
      uri, nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        GError* raw_error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &raw_error)) {
          const GErrorPtr error(raw_error);
          std::fprintf(stderr, "opener: %s\n", error->message);
        }
      },
      nullptr);
}

const char* request_uri(WebKitNavigationAction* action) {
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

// A primary-button click with Ctrl or Shift, without Alt or the system key.
bool is_modified_click(WebKitNavigationAction* action) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return false;
  if (webkit_navigation_action_get_mouse_button(action) != 1) return false;
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  if (modifiers & (GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK)) return false;
  return (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
}

// Whether the view's top frame is on a provider's sign-in pages.
constexpr const char* kSigningInKey = "ombry-signing-in";

// The service's own stand-in page and the providers' authorisation pages.
const std::vector<std::string>& sign_in_origins() {
  static const std::vector<std::string> origins{origin_of(OMBRY_API_URL), "https://accounts.google.com",
                                                "https://github.com"};
  return origins;
}

// A document about to replace the top frame's: only the app's own, or a sign-in.
gboolean judge_response(WebKitWebView* view, WebKitResponsePolicyDecision* decision) {
  // Downloads replace nothing.
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision) ||
      !webkit_response_policy_decision_is_mime_type_supported(decision)) {
    return FALSE;
  }
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  bool signing_in = g_object_get_data(G_OBJECT(view), kSigningInKey) != nullptr;
  const TopFrameVerdict verdict = judge_top_frame_document(uri ? uri : "", signing_in, sign_in_origins());
  g_object_set_data(G_OBJECT(view), kSigningInKey, signing_in ? GINT_TO_POINTER(1) : nullptr);
  if (verdict == TopFrameVerdict::load) return FALSE;
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  if (verdict == TopFrameVerdict::hand_to_system) open_external(uri);
  return TRUE;
}

// A top-frame load that failed before any response (an unknown host, a refused connection) would
// show WebKit's error page in place of the app: the app stays, and a web address goes to the
// system as a refused one does.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* uri, GError* error, gpointer) {
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    return FALSE;
  }
  std::fprintf(stderr, "opener: the top frame's load of %s failed: %s\n", uri ? uri : "", error->message);
  if (!uri || origin_of(uri) == kAppOrigin) return FALSE;
  if (g_object_get_data(G_OBJECT(view), kSigningInKey) == nullptr) open_external(uri);
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return judge_response(view, WEBKIT_RESPONSE_POLICY_DECISION(decision));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    open_external(request_uri(action));
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (is_modified_click(action) && is_external_uri(request_uri(action))) {
      open_external(request_uri(action));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // Loading mailto: or tel: in place would fail in place of the page. Only the user's own
    // gesture reaches the system, so an embedded page cannot start programs on its own.
    if (const char* uri = request_uri(action); uri && is_unloadable_address(uri)) {
      if (webkit_navigation_action_is_user_gesture(action)) open_external(uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

// window.open() and then assigning a location reaches `create` with no address yet: a throw-away
// view learns it from its first navigation and is dropped.
gboolean on_probe_policy(WebKitWebView* probe, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                         gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = request_uri(action);
  if (!uri || !*uri || g_str_equal(uri, "about:blank")) return FALSE;
  open_external(uri);
  webkit_policy_decision_ignore(decision);
  g_idle_add_once([](gpointer view) { gtk_widget_destroy(GTK_WIDGET(view)); }, probe);
  return TRUE;
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  const char* uri = request_uri(action);
  if (uri && *uri && !g_str_equal(uri, "about:blank")) {
    open_external(uri);
    return nullptr;
  }
  GtkWidget* probe = webkit_web_view_new_with_related_view(view);
  g_signal_connect(probe, "decide-policy", G_CALLBACK(on_probe_policy), nullptr);
  return probe;
}

class OpenerPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "opener"; }
  void attach(WebKitWebView* view) override {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  }
};

}  // namespace

bool is_external_uri(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return false;
  const GCharPtr scheme(g_ascii_strdown(uri.data(), static_cast<gssize>(colon)));
  const std::string_view name(scheme.get());
  return name == "http" || name == "https" || name == "mailto" || name == "tel";
}

std::unique_ptr<Plugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }

void open_with_system(const char* uri) { open_external(uri); }

}  // namespace ombry::shell::webkit
