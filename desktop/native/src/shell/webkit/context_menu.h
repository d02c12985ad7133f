// The window's context menu: WebKit offers a browser's page menu (Back, Forward, Stop, Reload,
// which would restart the whole application), but the window shows only what fits an editor and a
// desktop program. The choice is a pure function over the stock actions, so it can be checked
// without a window. Main thread only for the plugin.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/webkit/application.h"

namespace ombry::shell::webkit {

struct MenuEntry {
  WebKitContextMenuAction action = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;
  bool separator = false;
};

// For each entry, whether the window shows it: editing (cut, copy, paste, paste as plain text,
// delete, select all, input methods, Unicode, emoji), spelling suggestions, copying a link or an
// image, and opening a link when `external_link` (the system's default program opens it; an app
// link would reload the application in place). Never navigation, reloading, downloads, new windows,
// media controls, formatting that bypasses the editor, the inspector or entries of unknown kind.
// Separators stay only between kept entries, one at a time.
std::vector<bool> kept_menu_entries(std::span<const MenuEntry> entries, bool external_link);

std::unique_ptr<Plugin> make_context_menu_plugin();

}  // namespace ombry::shell::webkit
