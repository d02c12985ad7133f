// The window's context menu, filtered on WebKit's "context-menu" signal. Main thread only.
#include "shell/webkit/context_menu.h"

#include <algorithm>

#include "shell/webkit/glib_util.h"
#include "shell/webkit/plugins.h"

namespace ombry::shell::webkit {
namespace {

// The stock actions the window shows, whatever was right-clicked.
constexpr WebKitContextMenuAction kKeptActions[] = {
    WEBKIT_CONTEXT_MENU_ACTION_CUT,
    WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
    WEBKIT_CONTEXT_MENU_ACTION_DELETE,
    WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
    WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
    WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
    WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
    WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
};

bool is_kept(WebKitContextMenuAction action, bool external_link) {
  if (action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK) return external_link;
  return std::ranges::find(kKeptActions, action) != std::end(kKeptActions);
}

void on_open_link(GSimpleAction*, GVariant* uri, gpointer) { open_with_system(g_variant_get_string(uri, nullptr)); }

// The native layer has no catalogue of texts: the label is WebKit's own English one.
WebKitContextMenuItem* open_link_item(const char* uri) {
  const GObjectPtr<GSimpleAction> action(g_simple_action_new("open-link", G_VARIANT_TYPE_STRING));
  g_signal_connect(action.get(), "activate", G_CALLBACK(on_open_link), nullptr);
  return webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), "_Open Link", g_variant_new_string(uri));
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  const char* link = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
  const bool external_link = link && is_external_uri(link);
  std::vector<WebKitContextMenuItem*> items;
  std::vector<MenuEntry> entries;
  for (GList* at = webkit_context_menu_get_items(menu); at; at = at->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(at->data);
    items.push_back(item);
    entries.push_back(
        {webkit_context_menu_item_get_stock_action(item), webkit_context_menu_item_is_separator(item) != 0});
  }
  const std::vector<bool> kept = kept_menu_entries(entries, external_link);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!kept[i]) {
      webkit_context_menu_remove(menu, items[i]);
    } else if (entries[i].action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK) {
      // WebKit's own entry loads the link in the window, where it is refused (and a mail or phone
      // link, which no user gesture carries there, would be dropped): the system opens it instead.
      const gint at = g_list_index(webkit_context_menu_get_items(menu), items[i]);
      webkit_context_menu_remove(menu, items[i]);
      webkit_context_menu_insert(menu, open_link_item(link), at);
    }
  }
  // Nothing left: no menu at all rather than an empty one.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

class ContextMenuPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "context-menu"; }
  void attach(WebKitWebView* view) override {
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  }
};

}  // namespace

std::vector<bool> kept_menu_entries(std::span<const MenuEntry> entries, bool external_link) {
  std::vector<bool> kept(entries.size(), false);
  // A separator is kept when a kept entry came before it (since the last kept separator) and
  // another comes after it.
  bool entry_before = false;
  std::size_t pending = entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].separator) {
      if (entry_before && pending == entries.size()) pending = i;
      continue;
    }
    if (!is_kept(entries[i].action, external_link)) continue;
    kept[i] = true;
    if (pending != entries.size()) kept[pending] = true;
    pending = entries.size();
    entry_before = true;
  }
  return kept;
}

std::unique_ptr<Plugin> make_context_menu_plugin() { return std::make_unique<ContextMenuPlugin>(); }

}  // namespace ombry::shell::webkit
