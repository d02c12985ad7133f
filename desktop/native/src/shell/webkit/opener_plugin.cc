// Opener plugin: links that target a new window, or are clicked with Ctrl or Shift, go to the
// system's default handler when their address is http, https, mailto or tel; the window keeps its
// page. Main thread only.
#include <cstdio>

#include <gio/gio.h>

#include "shell/webkit/glib_util.h"
#include "shell/webkit/plugins.h"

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

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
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

}  // namespace ombry::shell::webkit
