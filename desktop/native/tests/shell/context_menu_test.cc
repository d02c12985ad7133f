// The window's context menu keeps what fits an editor and a desktop program and nothing of a
// browser's page menu.
#include "shell/webkit/context_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombry::shell::webkit {
namespace {

// Runs kept_menu_entries over hand-built menus and compares the flags it returns, one per entry,
// with what should stay visible. A menu here is a plain vector of MenuEntry values, so no window
// or live WebKit menu is needed. Two tests put single actions in one-entry menus, where no
// neighbour can affect the answer. The last test runs whole menus through shown(), which turns the
// flags back into the list of visible actions. The external_link argument is the second input, and
// among these cases it changes the answer for OPEN_LINK alone.
constexpr MenuEntry kSeparator{WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, true};
// The separator flag is false even for NO_ACTION, so entry(NO_ACTION) is an ordinary item without
// a stock action and not the same value as kSeparator.
constexpr MenuEntry entry(WebKitContextMenuAction action) { return {action, false}; }

// Applies the keep flags to the menu and returns what is left, in menu order, with a kept
// separator written as NO_ACTION. For example COPY, separator, RELOAD with the flags true, false,
// false gives {COPY}.
std::vector<WebKitContextMenuAction> shown(const std::vector<MenuEntry>& menu, bool external_link = false) {
  const std::vector<bool> kept = kept_menu_entries(menu, external_link);
  // The flags are matched to entries by position, so there must be one for each entry, dropped
  // ones included. EXPECT rather than ASSERT, because ASSERT does a plain return and does not
  // compile in a function that returns a vector.
  EXPECT_EQ(kept.size(), menu.size());
  std::vector<WebKitContextMenuAction> actions;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    // The separator flag is looked at before the action, so a separator reads as NO_ACTION
    // whatever its action field holds.
    if (kept[i]) actions.push_back(menu[i].separator ? WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION : menu[i].action);
  }
  return actions;
}

// An action is asked about alone, so the expected value depends on the action and not on its place
// in a menu. OPEN_LINK is absent from the table because its answer depends on external_link; the
// next test covers it.
TEST(ContextMenu, EachStockActionIsShownOrNot) {
  struct Case {
    WebKitContextMenuAction action;
    // Must hold for both values of external_link.
    bool shown;
  } const cases[] = {
      {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, false},
      {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, false},
      {WEBKIT_CONTEXT_MENU_ACTION_STOP, false},
      {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, false},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, false},
      {WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU, false},
      {WEBKIT_CONTEXT_MENU_ACTION_BOLD, false},
      {WEBKIT_CONTEXT_MENU_ACTION_ITALIC, false},
      {WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OUTLINE, false},
      {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD, false},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD, false},
      {WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS, false},
      {WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP, false},
      {WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN, false},
      {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY, false},
      {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE, false},
      {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE, false},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK, false},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK, false},
      {WEBKIT_CONTEXT_MENU_ACTION_CUSTOM, false},
      {WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, false},
      {WEBKIT_CONTEXT_MENU_ACTION_CUT, true},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY, true},
      {WEBKIT_CONTEXT_MENU_ACTION_PASTE, true},
      {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, true},
      {WEBKIT_CONTEXT_MENU_ACTION_DELETE, true},
      {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, true},
      {WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, true},
      {WEBKIT_CONTEXT_MENU_ACTION_UNICODE, true},
      {WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, true},
      {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, true},
      {WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND, true},
      {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, true},
      {WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, true},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, true},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, true},
  };
  for (const Case& c : cases) {
    // The enum is traced as its integer value, so a failing row is found by looking that number up
    // in WebKitContextMenuAction.
    SCOPED_TRACE(static_cast<int>(c.action));
    for (const bool external_link : {false, true}) {
      // The braces make a one-element vector<bool> holding the expected flag. Comparing whole
      // vectors also fails if the number of flags is not one.
      EXPECT_EQ(kept_menu_entries(std::vector{entry(c.action)}, external_link), std::vector<bool>{c.shown});
    }
  }
}

// The same one-entry menu is judged twice, so the link's target is the only thing that differs
// between the two answers.
TEST(ContextMenu, OpenLinkOnlyForLinksTheSystemOpens) {
  const std::vector menu{entry(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK)};
  EXPECT_EQ(kept_menu_entries(menu, true), std::vector<bool>{true});
  // An app link opened in place would reload the whole application.
  EXPECT_EQ(kept_menu_entries(menu, false), std::vector<bool>{false});
}

// The menus WebKit builds, as they come: separators between the groups.
TEST(ContextMenu, SeparatorsStayOnlyBetweenShownGroups) {
  // A separator stays only between two shown groups, and several that meet there become one. In
  // the selected-text menu the navigation group goes, its two separators meet, and one is left
  // between COPY and SELECT_ALL. In the web-link menu the two separators, the hidden GO_BACK and
  // the third separator shrink to one before COPY, while the leading and trailing ones go.
  struct Case {
    const char* name;
    std::vector<MenuEntry> menu;
    bool external_link;
    // The visible entries in order, with NO_ACTION marking a separator that stays; empty when the
    // whole menu disappears.
    std::vector<WebKitContextMenuAction> shown;
  } const cases[] = {
      {"the page itself: only navigation",
       {entry(WEBKIT_CONTEXT_MENU_ACTION_GO_BACK), entry(WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD),
        entry(WEBKIT_CONTEXT_MENU_ACTION_STOP), entry(WEBKIT_CONTEXT_MENU_ACTION_RELOAD)},
       false,
       {}},
      {"selected text on the page",
       {entry(WEBKIT_CONTEXT_MENU_ACTION_COPY), kSeparator, entry(WEBKIT_CONTEXT_MENU_ACTION_GO_BACK),
        entry(WEBKIT_CONTEXT_MENU_ACTION_RELOAD), kSeparator, entry(WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL)},
       false,
       {WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
      {"a misspelt word in the editor",
       {entry(WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS), entry(WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS), kSeparator,
        entry(WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING), entry(WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING), kSeparator,
        entry(WEBKIT_CONTEXT_MENU_ACTION_CUT), entry(WEBKIT_CONTEXT_MENU_ACTION_COPY),
        entry(WEBKIT_CONTEXT_MENU_ACTION_PASTE), entry(WEBKIT_CONTEXT_MENU_ACTION_DELETE), kSeparator,
        entry(WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL), kSeparator, entry(WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU),
        entry(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT)},
       false,
       {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
        WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
        WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, WEBKIT_CONTEXT_MENU_ACTION_CUT,
        WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE,
        WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
      {"a web link: leading, doubled and trailing separators go",
       {kSeparator, entry(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK),
        entry(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW),
        entry(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK),
        entry(WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD), kSeparator, kSeparator,
        entry(WEBKIT_CONTEXT_MENU_ACTION_GO_BACK), kSeparator, entry(WEBKIT_CONTEXT_MENU_ACTION_COPY), kSeparator},
       true,
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
        WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, WEBKIT_CONTEXT_MENU_ACTION_COPY}},
      {"an image",
       {entry(WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW),
        entry(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK),
        entry(WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD),
        entry(WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD)},
       false,
       {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD}},
      {"nothing at all", {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison is on visible content, so when several separators collapse into one it does
    // not matter which of them was kept.
    EXPECT_EQ(shown(c.menu, c.external_link), c.shown);
  }
}

}  // namespace
}  // namespace ombry::shell::webkit
