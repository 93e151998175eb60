#pragma once
// The application menu bar as plain data, shared by every backend. The shell installs the
// default one at start-up, before any window exists, and never changes it.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace webshell {

struct Modifiers {
  bool command = false;
  bool shift = false;
  bool option = false;
  bool control = false;
  bool operator==(const Modifiers&) const = default;
};

// Keys that type no character.
enum class NamedKey { kNone, kF1, kF5, kF11 };

struct Shortcut {
  char key = 0;  // lower-case character of a letter key, or a digit, '+' or '-'; 0 for a named key
  Modifiers modifiers;
  NamedKey named = NamedKey::kNone;
  bool operator==(const Shortcut&) const = default;
};

// Keys a shortcut may be declared with; Meta is another name for Command.
enum class ModifierKey { kCommand, kMeta, kShift, kOption, kControl };

// The key is lower-cased; Meta becomes Command.
Shortcut make_shortcut(char key, std::initializer_list<ModifierKey> keys);
Shortcut make_shortcut(NamedKey key, std::initializer_list<ModifierKey> keys);

// What an item does: a standard system action, carried out by the backend, never by the app.
enum class StandardAction {
  kAbout,  // the platform's standard About panel with the identity's name and version
  kServices,
  kHide,
  kHideOthers,
  kQuit,
  kCloseWindow,
  kUndo,
  kRedo,
  kCut,
  kCopy,
  kPaste,
  kSelectAll,
  kToggleFullScreen,
  kMinimize,
  kZoom,
  // Page zoom: larger, smaller, back to 100 %.
  kZoomIn,
  kZoomOut,
  kActualSize,
  // The page's own commands, where the platform's conventions offer them.
  kReload,
  kReloadBypassingCache,  // fetches the page and what it loads anew, past the cache
  kPrint,
  kFind,  // opens the shell's find bar over the page
  kFindNext,
  kFindPrevious,
  kHelp,  // the application's help address, in the browser
};

struct MenuSeparator {
  bool operator==(const MenuSeparator&) const = default;
};

struct MenuAction {
  std::string label;
  std::optional<Shortcut> shortcut;
  StandardAction action;
  bool enabled = true;
  bool operator==(const MenuAction&) const = default;
};

using MenuItem = std::variant<MenuSeparator, MenuAction>;

// The system fills a registered menu: open windows for the windows menu, search for help.
enum class MenuRole { kNone, kWindows, kHelp };

struct Menu {
  std::string title;
  std::vector<MenuItem> items;
  MenuRole role = MenuRole::kNone;
};

using MenuBar = std::vector<Menu>;

// The standard bar: the application menu (titled `app_name`), File, Edit, View, Window, Help.
// `app_name` is the name the system reports for the running application; About, Hide and
// Quit carry it after the word, and an empty name leaves the bare word.
MenuBar default_menu_bar(std::string_view app_name);

// `word`, a space and `name`, trimmed of white space at both ends.
std::string label_with_name(std::string_view word, std::string_view name);

}  // namespace webshell
