/*
 * Checks the menu bar on its way from the standard default, through the version fitted to a
 * platform's traits, to the snapshot handed to the backends. The describe overloads turn menus,
 * items and snapshot entries into lines of text, so a whole bar is compared at once and a mismatch
 * is readable. Shortcuts keep their declared modifiers until the snapshot, where Command and
 * Control may be swapped. Names in labels and the building of shortcuts are tested separately.
 */
#include <webshell/menu.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform.h"

namespace {

using webshell::MenuRole;
using webshell::StandardAction;

// These names appear in the expected lines below, so changing one means changing those lines too.
std::string action_name(StandardAction action) {
  switch (action) {
    case StandardAction::kAbout:
      return "about";
    case StandardAction::kServices:
      return "services";
    case StandardAction::kHide:
      return "hide";
    case StandardAction::kHideOthers:
      return "hideOthers";
    case StandardAction::kQuit:
      return "quit";
    case StandardAction::kCloseWindow:
      return "close";
    case StandardAction::kUndo:
      return "undo";
    case StandardAction::kRedo:
      return "redo";
    case StandardAction::kCut:
      return "cut";
    case StandardAction::kCopy:
      return "copy";
    case StandardAction::kPaste:
      return "paste";
    case StandardAction::kSelectAll:
      return "selectAll";
    case StandardAction::kToggleFullScreen:
      return "toggleFullScreen";
    case StandardAction::kMinimize:
      return "minimize";
    case StandardAction::kZoom:
      return "zoom";
    case StandardAction::kZoomIn:
      return "zoomIn";
    case StandardAction::kZoomOut:
      return "zoomOut";
    case StandardAction::kActualSize:
      return "actualSize";
  }
  // Reached only by a value that none of the cases names. Leaving out a default lets compilers
  // that check enum switches warn when an action is added without a name here.
  return "?";
}

// "ctrl+opt+shift+cmd+k", or nothing.
std::string keys_of(const std::optional<webshell::Shortcut>& shortcut) {
  std::string keys;
  if (shortcut) {
    const auto& m = shortcut->modifiers;
    // The order of this list is the order in which modifiers are printed, whatever order they were
    // declared in: Shift and Command with z always read "shift+cmd+z". The first element has to
    // spell out std::pair, since the type of the braced ones after it is taken from there.
    for (auto [on, name] :
         {std::pair{m.control, "ctrl+"}, {m.option, "opt+"}, {m.shift, "shift+"}, {m.command, "cmd+"}})
      if (on) keys += name;
    keys += shortcut->key;
  }
  return keys;
}

// "Label | ctrl+opt+shift+cmd+k | action", or "---" for a separator.
std::string describe(const webshell::MenuItem& item) {
  // get_if gives null when the item holds another alternative, which is how a separator is told
  // from an action.
  const auto* action = std::get_if<webshell::MenuAction>(&item);
  if (!action) return "---";
  // An action without a shortcut leaves the middle part empty, hence the two spaces in lines such
  // as "Zoom |  | zoom".
  return action->label + " | " + keys_of(action->shortcut) + " | " + action_name(action->action) +
         (action->enabled ? "" : " (disabled)");
}

struct ExpectedMenu {
  std::string title;
  MenuRole role;
  std::vector<std::string> items;
};

TEST(MenuBar, DefaultBarIsTheStandardOne) {
  const std::vector<ExpectedMenu> expected = {
      {"Zunivela Zodozu",
       MenuRole::kNone,
       {"About Zunivela Zodozu |  | about", "---", "Services |  | services", "---",
        "Hide Zunivela Zodozu | cmd+h | hide", "Hide Others | opt+cmd+h | hideOthers", "---",
        "Quit Zunivela Zodozu | cmd+q | quit"}},
      {"File", MenuRole::kNone, {"Close Window | cmd+w | close"}},
      {"Edit",
       MenuRole::kNone,
       {"Undo | cmd+z | undo", "Redo | shift+cmd+z | redo", "---", "Cut | cmd+x | cut", "Copy | cmd+c | copy",
        "Paste | cmd+v | paste", "Select All | cmd+a | selectAll"}},
      {"View", MenuRole::kNone, {"Toggle Full Screen | ctrl+cmd+f | toggleFullScreen"}},
      {"Window",
       MenuRole::kWindows,
       {"Minimize | cmd+m | minimize", "Zoom |  | zoom", "---", "Close Window | cmd+w | close"}},
      {"Help", MenuRole::kHelp, {}},
  };
  const auto bar = webshell::default_menu_bar("Zunivela Zodozu");
  // This must stop the test on a mismatch, because the loop indexes both lists by the same i.
  ASSERT_EQ(bar.size(), expected.size());
  for (std::size_t i = 0; i < bar.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(bar[i].title, expected[i].title);
    EXPECT_EQ(bar[i].role, expected[i].role);
    std::vector<std::string> items;
    for (const auto& item : bar[i].items) items.push_back(describe(item));
    EXPECT_EQ(items, expected[i].items);
  }
}

// One line a menu ("Title (role)") and one an item, indented.
std::vector<std::string> describe(const webshell::MenuBar& bar) {
  std::vector<std::string> lines;
  for (const auto& menu : bar) {
    // A menu with no role gets no suffix, so its line is just the title.
    const char* role = menu.role == MenuRole::kWindows ? " (windows)"
                       : menu.role == MenuRole::kHelp  ? " (help)"
                                                       : "";
    lines.push_back(menu.title + role);
    for (const auto& item : menu.items) lines.push_back("  " + describe(item));
  }
  return lines;
}

// Where the system hides applications, offers Services and fills the windows and help menus, the
// bar is the standard one; elsewhere those items and the empty Help menu go (with the separators
// they leave), and page zoom joins the View menu where the platform offers it.
TEST(MenuBar, EachPlatformShowsOnlyWhatActsThere) {
  const webshell::detail::PlatformTraits mac{.primary_is_command = true,
                                             .window_menu = false,
                                             .menu_roles = true,
                                             .application_hiding = true,
                                             .services_menu = true,
                                             .page_zoom_menu = false};
  // This differs from the bare traits in page zoom alone, so the two expected bars differ only by
  // the zoom items and the separator before them.
  const webshell::detail::PlatformTraits gtk{.page_zoom_menu = true};
  const webshell::detail::PlatformTraits bare{};
  const std::vector<std::string> edit = {"Edit",
                                         "  Undo | cmd+z | undo",
                                         "  Redo | shift+cmd+z | redo",
                                         "  ---",
                                         "  Cut | cmd+x | cut",
                                         "  Copy | cmd+c | copy",
                                         "  Paste | cmd+v | paste",
                                         "  Select All | cmd+a | selectAll"};
  // The Window menu is expected to keep its role even where the traits leave menu_roles unset; of
  // the two menus with roles, only the empty Help menu goes.
  const std::vector<std::string> window = {"Window (windows)", "  Minimize | cmd+m | minimize",
                                           "  Zoom |  | zoom", "  ---", "  Close Window | cmd+w | close"};
  // The bar with no Help menu, the application and View menus as given.
  auto bar = [&](std::vector<std::string> app, std::vector<std::string> view) {
    std::vector<std::string> lines = {"Zodozu"};
    lines.insert(lines.end(), app.begin(), app.end());
    lines.insert(lines.end(), {"File", "  Close Window | cmd+w | close"});
    lines.insert(lines.end(), edit.begin(), edit.end());
    lines.push_back("View");
    lines.insert(lines.end(), view.begin(), view.end());
    lines.insert(lines.end(), window.begin(), window.end());
    return lines;
  };
  const std::vector<std::string> full_screen = {"  Toggle Full Screen | ctrl+cmd+f | toggleFullScreen"};
  // The standard application menu has three separators. With Services, Hide and Hide Others gone
  // they would stand next to each other, and they are expected to collapse into the single one
  // between About and Quit.
  const std::vector<std::string> about_and_quit = {"  About Zodozu |  | about", "  ---",
                                                   "  Quit Zodozu | cmd+q | quit"};
  struct Case {
    std::string name;
    webshell::detail::PlatformTraits traits;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"macOS", mac, describe(webshell::default_menu_bar("Zodozu"))},
      {"Linux", gtk,
       bar(about_and_quit, {full_screen[0], "  ---", "  Zoom In | cmd++ | zoomIn",
                            "  Zoom Out | cmd+- | zoomOut", "  Actual Size | cmd+0 | actualSize"})},
      {"nothing of the system's", bare, bar(about_and_quit, full_screen)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected keys read "cmd+" even for traits that do not set primary_is_command, because
    // this step only picks items; swapping modifiers is left to menu_bar_snapshot.
    EXPECT_EQ(describe(webshell::detail::platform_menu_bar("Zodozu", c.traits)), c.lines);
  }
}

TEST(MenuBar, NameInLabelsIsTrimmedAndMayBeMissing) {
  struct Case {
    std::string name, about, hide, quit;
  };
  // A name of nothing but white space counts as missing, and the label then ends without a
  // trailing space. Leading spaces survive because they end up inside the label: "About " followed
  // by "  Zodozu" has three spaces in the middle.
  const Case cases[] = {
      {"Zunivela Zodozu", "About Zunivela Zodozu", "Hide Zunivela Zodozu", "Quit Zunivela Zodozu"},
      {"", "About", "Hide", "Quit"},
      {" \t\n", "About", "Hide", "Quit"},
      {"Zodozu \n", "About Zodozu", "Hide Zodozu", "Quit Zodozu"},
      {"  Zodozu", "About   Zodozu", "Hide   Zodozu", "Quit   Zodozu"},  // only the ends are trimmed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name '" + c.name + "'");
    const auto bar = webshell::default_menu_bar(c.name);
    // The application menu comes first in the bar. Positions 0, 4 and 7 count the separators and
    // Services, so adding or moving an item in the default menu shifts them, and std::get throws
    // if one lands on a separator.
    const auto& items = bar.front().items;
    EXPECT_EQ(std::get<webshell::MenuAction>(items[0]).label, c.about);
    EXPECT_EQ(std::get<webshell::MenuAction>(items[4]).label, c.hide);
    EXPECT_EQ(std::get<webshell::MenuAction>(items[7]).label, c.quit);
  }
}

TEST(MenuBar, MetaIsDeclaredAsCommand) {
  using enum webshell::ModifierKey;
  // The capital F is stored in lower case and does not add Shift to the modifiers.
  EXPECT_EQ(webshell::make_shortcut('F', {kControl, kMeta}),
            (webshell::Shortcut{.key = 'f', .modifiers = {.command = true, .control = true}}));
  EXPECT_EQ(webshell::make_shortcut('q', {kMeta}), webshell::make_shortcut('q', {kCommand}));
}

using webshell::detail::MenuEntry;

// One line an entry, submenus' entries indented; page handles show as "#rid".
void describe(const std::vector<MenuEntry>& entries, const std::string& indent,
              std::vector<std::string>& lines) {
  for (const auto& entry : entries) {
    if (entry.kind == MenuEntry::Kind::kSeparator) {
      lines.push_back(indent + "---");
    } else if (entry.kind == MenuEntry::Kind::kSubmenu) {
      const char* role = entry.role == MenuEntry::Role::kWindows ? " (windows)"
                         : entry.role == MenuEntry::Role::kHelp  ? " (help)"
                                                                 : "";
      lines.push_back(indent + entry.text + role);
      // The bar's menus arrive as submenus, so one level of recursion gives the same layout as the
      // MenuBar overload: titles at the margin, items two spaces in.
      describe(entry.items, indent + "  ", lines);
    } else {
      // An entry that carries a standard action is shown by the action's name; the handle is used
      // only when there is none.
      std::string action = entry.action ? action_name(*entry.action) : "#" + std::to_string(entry.rid);
      lines.push_back(indent + entry.text + " | " + keys_of(entry.shortcut) + " | " + action +
                      (entry.enabled ? "" : " (disabled)"));
    }
  }
}

// The bar crosses to the backends as the snapshot page menus use, its keys as pressed: where
// Control is the primary modifier, the bar's Command and Control trade places.
TEST(MenuBar, SnapshotCarriesActionsRolesAndKeysAsPressed) {
  using enum webshell::ModifierKey;
  using enum StandardAction;
  using webshell::make_shortcut;
  using webshell::MenuAction;
  // The items cover what the snapshot has to carry over: a disabled action, a separator, an action
  // without a shortcut, an empty menu, and shortcuts with Command alone, Control alone and both.
  const webshell::MenuBar bar = {
      {.title = "Edit",
       .items = {MenuAction{"Undo", make_shortcut('z', {kCommand}), kUndo, true}, webshell::MenuSeparator{},
                 MenuAction{"Redo", make_shortcut('z', {kShift, kCommand}), kRedo, false}}},
      {.title = "View",
       .items = {MenuAction{"Full Screen", make_shortcut('f', {kControl, kMeta}), kToggleFullScreen, true},
                 MenuAction{"Only Control", make_shortcut('k', {kControl}), kHideOthers, true}}},
      {.title = "Window",
       .items = {MenuAction{"Zoom", std::nullopt, kZoom, true}},
       .role = MenuRole::kWindows},
      {.title = "Help", .items = {}, .role = MenuRole::kHelp},
  };
  struct Case {
    bool primary_is_command;
    std::vector<std::string> lines;
  };
  // With Control as primary, Undo goes from cmd+z to ctrl+z and "Only Control" from ctrl+k to
  // cmd+k, while ctrl+cmd+f looks unchanged because both modifiers are set. Redo reads
  // "ctrl+shift+z" since keys_of prints Control before Shift. The empty Help menu stays in both
  // cases; dropping it belongs to platform_menu_bar.
  const Case cases[] = {
      {true,
       {"Edit", "  Undo | cmd+z | undo", "  ---", "  Redo | shift+cmd+z | redo (disabled)", "View",
        "  Full Screen | ctrl+cmd+f | toggleFullScreen", "  Only Control | ctrl+k | hideOthers",
        "Window (windows)", "  Zoom |  | zoom", "Help (help)"}},
      {false,
       {"Edit", "  Undo | ctrl+z | undo", "  ---", "  Redo | ctrl+shift+z | redo (disabled)", "View",
        "  Full Screen | ctrl+cmd+f | toggleFullScreen", "  Only Control | cmd+k | hideOthers",
        "Window (windows)", "  Zoom |  | zoom", "Help (help)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.primary_is_command ? "Command is primary" : "Control is primary");
    std::vector<std::string> lines;
    // The snapshot's root is not printed itself; its items are the menus, so they start with no
    // indent.
    describe(webshell::detail::menu_bar_snapshot(bar, c.primary_is_command).items, "", lines);
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
