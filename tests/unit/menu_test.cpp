#include <webshell/menu.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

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
  }
  return "?";
}

// "Label | ctrl+opt+shift+cmd+k | action", or "---" for a separator.
std::string describe(const webshell::MenuItem& item) {
  const auto* action = std::get_if<webshell::MenuAction>(&item);
  if (!action) return "---";
  std::string keys;
  if (action->shortcut) {
    const auto& m = action->shortcut->modifiers;
    for (auto [on, name] :
         {std::pair{m.control, "ctrl+"}, {m.option, "opt+"}, {m.shift, "shift+"}, {m.command, "cmd+"}})
      if (on) keys += name;
    keys += action->shortcut->key;
  }
  return action->label + " | " + keys + " | " + action_name(action->action) +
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

TEST(MenuBar, NameInLabelsIsTrimmedAndMayBeMissing) {
  struct Case {
    std::string name, about, hide, quit;
  };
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
    const auto& items = bar.front().items;
    EXPECT_EQ(std::get<webshell::MenuAction>(items[0]).label, c.about);
    EXPECT_EQ(std::get<webshell::MenuAction>(items[4]).label, c.hide);
    EXPECT_EQ(std::get<webshell::MenuAction>(items[7]).label, c.quit);
  }
}

TEST(MenuBar, MetaIsDeclaredAsCommand) {
  using enum webshell::ModifierKey;
  EXPECT_EQ(webshell::make_shortcut('F', {kControl, kMeta}),
            (webshell::Shortcut{.key = 'f', .modifiers = {.command = true, .control = true}}));
  EXPECT_EQ(webshell::make_shortcut('q', {kMeta}), webshell::make_shortcut('q', {kCommand}));
}

}  // namespace
