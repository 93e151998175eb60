#include "webshell/menu.h"

#include <cctype>
#include <utility>

#include "platform.h"

namespace webshell {

namespace {

using enum StandardAction;
using enum ModifierKey;

MenuItem item(std::string label, StandardAction action, std::optional<Shortcut> shortcut = std::nullopt) {
  return MenuAction{.label = std::move(label), .shortcut = shortcut, .action = action, .enabled = true};
}

Shortcut command(char key) { return make_shortcut(key, {kCommand}); }

std::string_view trim(std::string_view text) {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

namespace {

Shortcut with_modifiers(Shortcut shortcut, std::initializer_list<ModifierKey> keys) {
  for (ModifierKey modifier : keys) {
    switch (modifier) {
      case kCommand:
      case kMeta:
        shortcut.modifiers.command = true;
        break;
      case kShift:
        shortcut.modifiers.shift = true;
        break;
      case kOption:
        shortcut.modifiers.option = true;
        break;
      case kControl:
        shortcut.modifiers.control = true;
        break;
    }
  }
  return shortcut;
}

}  // namespace

Shortcut make_shortcut(char key, std::initializer_list<ModifierKey> keys) {
  Shortcut shortcut;
  shortcut.key = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
  return with_modifiers(shortcut, keys);
}

Shortcut make_shortcut(NamedKey key, std::initializer_list<ModifierKey> keys) {
  Shortcut shortcut;
  shortcut.named = key;
  return with_modifiers(shortcut, keys);
}

std::string label_with_name(std::string_view word, std::string_view name) {
  std::string label = std::string(word) + " " + std::string(name);
  return std::string(trim(label));
}

MenuBar default_menu_bar(std::string_view app_name) {
  const MenuItem separator = MenuSeparator{};
  const MenuItem close_window = item("Close Window", kCloseWindow, command('w'));
  return {
      {.title = std::string(app_name),
       .items = {item(label_with_name("About", app_name), kAbout), separator, item("Services", kServices),
                 separator, item(label_with_name("Hide", app_name), kHide, command('h')),
                 item("Hide Others", kHideOthers, make_shortcut('h', {kOption, kCommand})), separator,
                 item(label_with_name("Quit", app_name), kQuit, command('q'))}},
      {.title = "File", .items = {close_window}},
      {.title = "Edit",
       .items = {item("Undo", kUndo, command('z')),
                 item("Redo", kRedo, make_shortcut('z', {kShift, kCommand})), separator,
                 item("Cut", kCut, command('x')), item("Copy", kCopy, command('c')),
                 item("Paste", kPaste, command('v')), item("Select All", kSelectAll, command('a'))}},
      {.title = "View",
       .items = {item("Toggle Full Screen", kToggleFullScreen, make_shortcut('f', {kControl, kMeta}))}},
      {.title = "Window",
       .items = {item("Minimize", kMinimize, command('m')), item("Zoom", kZoom), separator, close_window},
       .role = MenuRole::kWindows},
      {.title = "Help", .items = {}, .role = MenuRole::kHelp},
  };
}

}  // namespace webshell

namespace webshell::detail {

namespace {

// The bar's Command is the primary modifier and its Control the other one, so where Control is
// primary the two trade places.
Shortcut as_pressed(Shortcut shortcut, bool primary_is_command) {
  if (!primary_is_command) std::swap(shortcut.modifiers.command, shortcut.modifiers.control);
  return shortcut;
}

MenuEntry entry_of(const MenuItem& item, bool primary_is_command) {
  MenuEntry entry;
  const auto* action = std::get_if<MenuAction>(&item);
  if (!action) {
    entry.kind = MenuEntry::Kind::kSeparator;
    return entry;
  }
  entry.action = action->action;
  entry.text = action->label;
  entry.enabled = action->enabled;
  if (action->shortcut) entry.shortcut = as_pressed(*action->shortcut, primary_is_command);
  return entry;
}

bool does_something(const MenuItem& item, const PlatformTraits& traits) {
  const auto* action = std::get_if<MenuAction>(&item);
  if (!action) return true;
  switch (action->action) {
    case StandardAction::kServices:
      return traits.services_menu;
    case StandardAction::kHide:
    case StandardAction::kHideOthers:
      return traits.application_hiding;
    default:
      return true;
  }
}

// The items that do something, without the separators that are left at either end or doubled.
std::vector<MenuItem> working_items(const std::vector<MenuItem>& items, const PlatformTraits& traits) {
  std::vector<MenuItem> kept;
  bool separator_due = false;
  for (const MenuItem& item : items) {
    if (std::holds_alternative<MenuSeparator>(item)) {
      separator_due = !kept.empty();
    } else if (does_something(item, traits)) {
      if (separator_due) kept.emplace_back(std::in_place_type<MenuSeparator>);
      separator_due = false;
      kept.push_back(item);
    }
  }
  return kept;
}

void add_page_zoom(Menu& view) {
  const MenuItem items[] = {
      MenuSeparator{},
      item("Zoom In", StandardAction::kZoomIn, command('+')),
      item("Zoom Out", StandardAction::kZoomOut, command('-')),
      item("Actual Size", StandardAction::kActualSize, command('0')),
  };
  view.items.insert(view.items.end(), std::begin(items), std::end(items));
}

// The bar by GNOME's conventions. The labels are GTK's own words where GTK has them, so that GTK's
// catalogue translates them (see the GTK backend); '_' marks each mnemonic. Command stands for the
// primary modifier, as everywhere in the bar.
MenuBar gnome_menu_bar(std::string_view app_name, const PlatformTraits& traits, const BarOptions& options) {
  auto tr = [&](std::string_view text) {
    return options.translate ? options.translate(text) : std::string(text);
  };
  const MenuItem separator = MenuSeparator{};
  std::string name;  // a '_' of the name is no mnemonic
  for (char c : trim(app_name)) name += c == '_' ? std::string("__") : std::string(1, c);
  std::string about = tr("About %s");
  if (auto at = about.find("%s"); at != std::string::npos && !name.empty())
    about.replace(at, 2, name);
  else
    about = tr("About");

  std::vector<MenuItem> view = {item(tr("_Reload"), kReload, command('r'))};
  if (traits.page_zoom_menu)
    view.insert(view.end(), {separator, item(tr("Zoom _In"), kZoomIn, command('+')),
                             item(tr("Zoom _Out"), kZoomOut, command('-')),
                             item(tr("_Normal Size"), kActualSize, command('0'))});
  view.insert(view.end(),
              {separator, item(tr("_Fullscreen"), kToggleFullScreen, make_shortcut(NamedKey::kF11, {}))});
  std::vector<MenuItem> help;
  if (options.help)
    help.insert(help.end(), {item(tr("_Help"), kHelp, make_shortcut(NamedKey::kF1, {})), separator});
  help.push_back(item(about, kAbout));
  return {
      {.title = tr("_File"),
       .items = {item(tr("_Print…"), kPrint, command('p')), separator,
                 item(tr("_Close"), kCloseWindow, command('w')), item(tr("_Quit"), kQuit, command('q'))}},
      {.title = tr("_Edit"),
       .items = {item(tr("_Undo"), kUndo, command('z')),
                 item(tr("_Redo"), kRedo, make_shortcut('z', {kShift, kCommand})), separator,
                 item(tr("Cu_t"), kCut, command('x')), item(tr("_Copy"), kCopy, command('c')),
                 item(tr("_Paste"), kPaste, command('v')), item(tr("Select _All"), kSelectAll, command('a')),
                 separator, item(tr("_Find…"), kFind, command('f')),
                 item(tr("Find Ne_xt"), kFindNext, command('g')),
                 item(tr("Find Pre_vious"), kFindPrevious, make_shortcut('g', {kShift, kCommand}))}},
      {.title = tr("_View"), .items = std::move(view)},
      {.title = tr("_Window"),
       .items = {item(tr("Minimize"), kMinimize, command('m')), item(tr("Maximize"), kZoom)},
       .role = MenuRole::kWindows},
      {.title = tr("_Help"), .items = std::move(help), .role = MenuRole::kHelp},
  };
}

}  // namespace

MenuBar platform_menu_bar(std::string_view app_name, const PlatformTraits& traits,
                          const BarOptions& options) {
  if (traits.menus == MenuConventions::kGnome) return gnome_menu_bar(app_name, traits, options);
  MenuBar bar;
  for (Menu& menu : default_menu_bar(app_name)) {
    if (traits.page_zoom_menu && menu.title == "View") add_page_zoom(menu);
    menu.items = working_items(menu.items, traits);
    // An empty menu is shown only where the system fills it.
    bool filled_by_system = menu.role != MenuRole::kNone && traits.menu_roles;
    if (!menu.items.empty() || filled_by_system) bar.push_back(std::move(menu));
  }
  return bar;
}

std::vector<KeyBinding> extra_keys(const PlatformTraits& traits) {
  if (traits.menus != MenuConventions::kGnome) return {};
  auto pressed = [&](Shortcut keys) { return as_pressed(keys, traits.primary_is_command); };
  return {
      {pressed(make_shortcut(NamedKey::kF5, {})), StandardAction::kReload},
      {pressed(make_shortcut('r', {kShift, kCommand})), StandardAction::kReloadBypassingCache},
      {pressed(make_shortcut(NamedKey::kF5, {kShift})), StandardAction::kReloadBypassingCache},
  };
}

std::optional<StandardAction> zoom_key(char32_t typed, std::span<const char32_t> also_on_key) {
  auto zoom_of = [](char32_t c) -> std::optional<StandardAction> {
    if (c == U'+' || c == U'=') return StandardAction::kZoomIn;
    if (c == U'-' || c == U'\u2212') return StandardAction::kZoomOut;  // the keypad's minus may be the sign
    if (c == U'0') return StandardAction::kActualSize;
    return std::nullopt;
  };
  if (auto zoom = zoom_of(typed)) return zoom;
  for (char32_t c : also_on_key)
    if (auto zoom = zoom_of(c)) return zoom;
  return std::nullopt;
}

MenuSnapshot menu_bar_snapshot(const MenuBar& bar, bool primary_is_command) {
  MenuSnapshot snapshot;
  for (const Menu& menu : bar) {
    MenuEntry submenu;
    submenu.kind = MenuEntry::Kind::kSubmenu;
    submenu.text = menu.title;
    submenu.role = menu.role;
    for (const MenuItem& item : menu.items) submenu.items.push_back(entry_of(item, primary_is_command));
    snapshot.items.push_back(std::move(submenu));
  }
  return snapshot;
}

}  // namespace webshell::detail
