#include <webshell/menu.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform.h"

namespace {

using webshell::MenuRole;
using webshell::StandardAction;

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
    case StandardAction::kReload:
      return "reload";
    case StandardAction::kReloadBypassingCache:
      return "reloadBypassingCache";
    case StandardAction::kPrint:
      return "print";
    case StandardAction::kFind:
      return "find";
    case StandardAction::kFindNext:
      return "findNext";
    case StandardAction::kFindPrevious:
      return "findPrevious";
    case StandardAction::kHelp:
      return "help";
  }
  return "?";
}

// "ctrl+opt+shift+cmd+k", or nothing.
std::string keys_of(const std::optional<webshell::Shortcut>& shortcut) {
  std::string keys;
  if (shortcut) {
    const auto& m = shortcut->modifiers;
    for (auto [on, name] :
         {std::pair{m.control, "ctrl+"}, {m.option, "opt+"}, {m.shift, "shift+"}, {m.command, "cmd+"}})
      if (on) keys += name;
    switch (shortcut->named) {
      case webshell::NamedKey::kNone:
        keys += shortcut->key;
        break;
      case webshell::NamedKey::kF1:
        keys += "F1";
        break;
      case webshell::NamedKey::kF5:
        keys += "F5";
        break;
      case webshell::NamedKey::kF11:
        keys += "F11";
        break;
    }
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

// By the Mac's conventions: where the system hides applications, offers Services and fills the
// windows and help menus, the bar is the standard one; elsewhere those items and the empty Help menu
// go (with the separators they leave), and page zoom joins the View menu where the platform offers it.
TEST(MenuBar, EachPlatformShowsOnlyWhatActsThere) {
  const webshell::detail::PlatformTraits mac{.primary_is_command = true,
                                             .window_menu = false,
                                             .menu_roles = true,
                                             .application_hiding = true,
                                             .services_menu = true,
                                             .page_zoom_menu = false};
  const webshell::detail::PlatformTraits zoom{.page_zoom_menu = true};
  const webshell::detail::PlatformTraits bare{};
  const std::vector<std::string> edit = {"Edit",
                                         "  Undo | cmd+z | undo",
                                         "  Redo | shift+cmd+z | redo",
                                         "  ---",
                                         "  Cut | cmd+x | cut",
                                         "  Copy | cmd+c | copy",
                                         "  Paste | cmd+v | paste",
                                         "  Select All | cmd+a | selectAll"};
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
  const std::vector<std::string> about_and_quit = {"  About Zodozu |  | about", "  ---",
                                                   "  Quit Zodozu | cmd+q | quit"};
  struct Case {
    std::string name;
    webshell::detail::PlatformTraits traits;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"macOS", mac, describe(webshell::default_menu_bar("Zodozu"))},
      {"page zoom", zoom,
       bar(about_and_quit, {full_screen[0], "  ---", "  Zoom In | cmd++ | zoomIn",
                            "  Zoom Out | cmd+- | zoomOut", "  Actual Size | cmd+0 | actualSize"})},
      {"nothing of the system's", bare, bar(about_and_quit, full_screen)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(webshell::detail::platform_menu_bar("Zodozu", c.traits)), c.lines);
  }
}

// By GNOME's conventions: no application menu (Quit ends File, About is in Help), the page's own
// commands where a menu item fits them, one Close, GNOME's names; the keys in the bar as written,
// Command standing for the primary modifier. A Help item only where there is a help address.
TEST(MenuBar, GnomeBarHasTheDesktopsLayout) {
  using webshell::detail::MenuConventions;
  const webshell::detail::PlatformTraits gnome{.page_zoom_menu = true, .menus = MenuConventions::kGnome};
  auto bar = [](std::vector<std::string> view, std::vector<std::string> help) {
    std::vector<std::string> lines = {"_File",
                                      "  _Print… | cmd+p | print",
                                      "  ---",
                                      "  _Close | cmd+w | close",
                                      "  _Quit | cmd+q | quit",
                                      "_Edit",
                                      "  _Undo | cmd+z | undo",
                                      "  _Redo | shift+cmd+z | redo",
                                      "  ---",
                                      "  Cu_t | cmd+x | cut",
                                      "  _Copy | cmd+c | copy",
                                      "  _Paste | cmd+v | paste",
                                      "  Select _All | cmd+a | selectAll",
                                      "  ---",
                                      "  _Find… | cmd+f | find",
                                      "  Find Ne_xt | cmd+g | findNext",
                                      "  Find Pre_vious | shift+cmd+g | findPrevious",
                                      "_View"};
    lines.insert(lines.end(), view.begin(), view.end());
    lines.insert(lines.end(), {"_Window (windows)", "  Minimize | cmd+m | minimize", "  Maximize |  | zoom",
                               "_Help (help)"});
    lines.insert(lines.end(), help.begin(), help.end());
    return lines;
  };
  const std::vector<std::string> zoomed_view = {"  _Reload | cmd+r | reload",
                                                "  ---",
                                                "  Zoom _In | cmd++ | zoomIn",
                                                "  Zoom _Out | cmd+- | zoomOut",
                                                "  _Normal Size | cmd+0 | actualSize",
                                                "  ---",
                                                "  _Fullscreen | F11 | toggleFullScreen"};
  struct Case {
    std::string name;
    webshell::detail::PlatformTraits traits;
    bool help;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"with a help address", gnome, true,
       bar(zoomed_view, {"  _Help | F1 | help", "  ---", "  About Zodozu |  | about"})},
      {"without", gnome, false, bar(zoomed_view, {"  About Zodozu |  | about"})},
      {"without page zoom",
       {.menus = MenuConventions::kGnome},
       false,
       bar({"  _Reload | cmd+r | reload", "  ---", "  _Fullscreen | F11 | toggleFullScreen"},
           {"  About Zodozu |  | about"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(webshell::detail::platform_menu_bar("Zodozu", c.traits, {.help = c.help})), c.lines);
  }
}

// Every text of GNOME's bar is given to the translation, the application's name put into the
// translated "About %s" (where a '_' of the name is no mnemonic) or left out when there is none.
TEST(MenuBar, GnomeBarIsTranslatedWhole) {
  const webshell::detail::PlatformTraits gnome{.page_zoom_menu = true,
                                               .menus = webshell::detail::MenuConventions::kGnome};
  const webshell::detail::Translate translate = [](std::string_view text) {
    if (text == "About %s") return std::string("Sobre o %s");
    if (text == "About") return std::string("Sobre");
    return "<" + std::string(text) + ">";
  };
  struct Case {
    std::string name, about;
  };
  const Case cases[] = {{"Zodozu", "Sobre o Zodozu"}, {" Zo_dozu ", "Sobre o Zo__dozu"}, {"  ", "Sobre"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bar = webshell::detail::platform_menu_bar(c.name, gnome, {.translate = translate, .help = true});
    std::vector<std::string> untranslated;
    for (const auto& menu : bar) {
      if (!menu.title.starts_with("<")) untranslated.push_back(menu.title);
      for (const auto& item : menu.items) {
        const auto* action = std::get_if<webshell::MenuAction>(&item);
        if (!action) continue;
        if (action->action == StandardAction::kAbout)
          EXPECT_EQ(action->label, c.about);
        else if (!action->label.starts_with("<"))
          untranslated.push_back(action->label);
      }
    }
    EXPECT_EQ(untranslated, std::vector<std::string>{});
  }
}

// Keys beside the bar's own: F5 reloads, Shift with Ctrl+R or F5 reloads past the cache (as pressed:
// Control is the primary modifier there). The Mac's bar has none.
TEST(MenuBar, ExtraKeysFollowTheConventions) {
  using webshell::detail::KeyBinding;
  using enum webshell::ModifierKey;
  const webshell::detail::PlatformTraits gnome{.menus = webshell::detail::MenuConventions::kGnome};
  std::vector<std::string> lines;
  for (const KeyBinding& binding : webshell::detail::extra_keys(gnome))
    lines.push_back(keys_of(binding.keys) + " | " + action_name(binding.action));
  EXPECT_EQ(lines, (std::vector<std::string>{"F5 | reload", "ctrl+shift+r | reloadBypassingCache",
                                             "shift+F5 | reloadBypassingCache"}));
  EXPECT_TRUE(webshell::detail::extra_keys({.primary_is_command = true}).empty());
}

// Page zoom on the keys each layout has: the character typed first, then the key's others.
TEST(MenuBar, ZoomKeysOnEveryLayout) {
  using enum StandardAction;
  struct Case {
    const char* layout_and_key;
    char32_t typed;
    std::vector<char32_t> on_key;
    std::optional<StandardAction> zoom;
  };
  const Case cases[] = {
      {"us =", U'=', {U'=', U'+'}, kZoomIn},
      {"us + (Shift)", U'+', {U'=', U'+'}, kZoomIn},
      {"us -", U'-', {U'-', U'_'}, kZoomOut},
      {"us _ (Shift)", U'_', {U'-', U'_'}, kZoomOut},
      {"us 0", U'0', {U'0', U')'}, kActualSize},
      {"de + (its own key)", U'+', {U'+', U'*', U'~'}, kZoomIn},
      {"de = (Shift+0)", U'=', {U'0', U'=', U'}'}, kZoomIn},
      {"de 0", U'0', {U'0', U'=', U'}'}, kActualSize},
      {"fr = (its own key)", U'=', {U'=', U'+', U'}'}, kZoomIn},
      {"fr à (the 0 key without Shift)", U'à', {U'à', U'0', U'@'}, kActualSize},
      {"fr - (the 6 key)", U'-', {U'-', U'6', U'|'}, kZoomOut},
      {"fr ) (no zoom key)", U')', {U')', U'°', U']'}, std::nullopt},
      {"cz é (the 0 key)", U'é', {U'é', U'0'}, kActualSize},
      {"keypad +", U'+', {U'+'}, kZoomIn},
      {"keypad −", U'-', {U'-'}, kZoomOut},
      {"us a", U'a', {U'a', U'A'}, std::nullopt},
      {"ru х (a letter)", U'х', {U'х', U'Х'}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(webshell::detail::zoom_key(c.typed, c.on_key), c.zoom) << c.layout_and_key;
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
