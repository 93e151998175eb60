// The application menu bar on Cocoa: the shared menu model mapped to standard AppKit actions sent
// along the responder chain, plus the Services, Windows and Help registrations; page menus as
// pop-ups and as the menu bar.
#include "cocoa_menu.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <variant>

#include "cocoa_platform.h"

// Opens the standard About panel with exactly the name and the version: the rest (icon, copyright,
// build number) is left to the system and the bundle.
@interface WSAboutPanel : NSObject
- (instancetype)initWithName:(NSString*)name version:(NSString*)version;
- (void)orderFrontAboutPanel:(id)sender;
@end

@implementation WSAboutPanel {
  NSString* _name;
  NSString* _version;
}

- (instancetype)initWithName:(NSString*)name version:(NSString*)version {
  if ((self = [super init])) {
    _name = [name copy];
    _version = [version copy];
  }
  return self;
}

- (void)orderFrontAboutPanel:(id)sender {
  [NSApp orderFrontStandardAboutPanelWithOptions:@{
    NSAboutPanelOptionApplicationName : _name,
    NSAboutPanelOptionApplicationVersion : _version,
  }];
}

@end

namespace webshell::cocoa {

namespace {

// The key equivalent and modifier mask of a shortcut.
NSString* key_equivalent_of(const Shortcut& shortcut) { return ns_string(std::string(1, shortcut.key)); }

NSEventModifierFlags modifier_flags_of(const Modifiers& modifiers) {
  NSEventModifierFlags flags = 0;
  if (modifiers.command) flags |= NSEventModifierFlagCommand;
  if (modifiers.shift) flags |= NSEventModifierFlagShift;
  if (modifiers.option) flags |= NSEventModifierFlagOption;
  if (modifiers.control) flags |= NSEventModifierFlagControl;
  return flags;
}

// Standard messages with no fixed receiver: AppKit delivers them to the focused web view, the key
// window or the application, whichever answers first.
SEL selector_of(StandardAction action) {
  switch (action) {
    case StandardAction::kAbout:
      return @selector(orderFrontAboutPanel:);
    case StandardAction::kServices:
      return nullptr;
    case StandardAction::kHide:
      return @selector(hide:);
    case StandardAction::kHideOthers:
      return @selector(hideOtherApplications:);
    case StandardAction::kQuit:
      return @selector(terminate:);
    case StandardAction::kCloseWindow:
      return @selector(performClose:);
    case StandardAction::kUndo:
      return @selector(undo:);
    case StandardAction::kRedo:
      return @selector(redo:);
    case StandardAction::kCut:
      return @selector(cut:);
    case StandardAction::kCopy:
      return @selector(copy:);
    case StandardAction::kPaste:
      return @selector(paste:);
    case StandardAction::kSelectAll:
      return @selector(selectAll:);
    case StandardAction::kToggleFullScreen:
      return @selector(toggleFullScreen:);
    case StandardAction::kMinimize:
      return @selector(performMiniaturize:);
    case StandardAction::kZoom:
      return @selector(performZoom:);
  }
  return nullptr;
}

NSMenuItem* action_item(const MenuAction& action, WSAboutPanel* about) {
  NSString* key = action.shortcut ? key_equivalent_of(*action.shortcut) : @"";
  NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:ns_string(action.label)
                                                action:selector_of(action.action)
                                         keyEquivalent:key];
  if (action.shortcut) item.keyEquivalentModifierMask = modifier_flags_of(action.shortcut->modifiers);
  if (action.action == StandardAction::kAbout) item.target = about;
  if (action.action == StandardAction::kServices) {
    item.submenu = [[NSMenu alloc] initWithTitle:item.title];
    NSApp.servicesMenu = item.submenu;  // the system fills it
  }
  // Menus validate their own items; an item meant to be off gets no action, which AppKit greys out.
  if (!action.enabled) item.action = nullptr;
  return item;
}

NSMenuItem* item_of(const MenuItem& entry, WSAboutPanel* about) {
  if (const auto* action = std::get_if<MenuAction>(&entry)) return action_item(*action, about);
  return [NSMenuItem separatorItem];
}

}  // namespace

id install_main_menu(const MenuBar& bar, const Identity& identity) {
  WSAboutPanel* about = [[WSAboutPanel alloc] initWithName:ns_string(identity.name)
                                                   version:ns_string(identity.version)];
  NSMenu* main = [[NSMenu alloc] initWithTitle:@""];
  NSMenu* windows = nil;
  NSMenu* help = nil;
  for (const Menu& menu : bar) {
    NSMenu* submenu = [[NSMenu alloc] initWithTitle:ns_string(menu.title)];
    for (const MenuItem& entry : menu.items) [submenu addItem:item_of(entry, about)];
    NSMenuItem* holder = [[NSMenuItem alloc] initWithTitle:submenu.title action:nullptr keyEquivalent:@""];
    holder.submenu = submenu;
    [main addItem:holder];
    if (menu.role == MenuRole::kWindows) windows = submenu;
    if (menu.role == MenuRole::kHelp) help = submenu;
  }
  NSApp.mainMenu = main;
  // The system lists the open windows in one and adds its help search to the other.
  if (windows) NSApp.windowsMenu = windows;
  if (help) NSApp.helpMenu = help;
  return about;
}

}  // namespace webshell::cocoa

// The target of every page menu item; the item's tag is its handle.
@interface WSPageMenuTarget : NSObject
- (instancetype)initWithChosen:(webshell::detail::MenuChosen)chosen;
- (void)addCheckItem:(NSInteger)tag;
- (void)chosen:(NSMenuItem*)item;
@end

@implementation WSPageMenuTarget {
  webshell::detail::MenuChosen _chosen;
  std::set<NSInteger> _checks;
}

- (void)addCheckItem:(NSInteger)tag {
  _checks.insert(tag);
}

- (instancetype)initWithChosen:(webshell::detail::MenuChosen)chosen {
  if ((self = [super init])) _chosen = std::move(chosen);
  return self;
}

- (void)chosen:(NSMenuItem*)item {
  bool checked = _chosen(static_cast<std::uint32_t>(item.tag));
  if (_checks.contains(item.tag)) item.state = checked ? NSControlStateValueOn : NSControlStateValueOff;
}

@end

namespace webshell::cocoa {

namespace {

using detail::MenuEntry;

// The menus of a page's bar that play a role (windows, help).
struct PageMenuRoles {
  NSMenu* windows = nil;
  NSMenu* help = nil;
};

// Menu images are drawn at the menu's own size, whatever the page gave.
constexpr CGFloat kMenuImageSide = 16;

NSImage* image_of(const Image& image) {
  NSBitmapImageRep* bitmap = rgba_bitmap(image.width, image.height, NSBitmapFormatAlphaNonpremultiplied);
  if (!bitmap || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) return nil;
  std::memcpy(bitmap.bitmapData, image.rgba.data(), image.rgba.size());
  CGFloat scale = kMenuImageSide / std::max(image.width, image.height);
  NSImage* shown = [[NSImage alloc] initWithSize:NSMakeSize(image.width * scale, image.height * scale)];
  [shown addRepresentation:bitmap];
  return shown;
}

NSMenu* menu_of(const std::string& title, const std::vector<MenuEntry>& entries, WSPageMenuTarget* target,
                PageMenuRoles* roles) {
  NSMenu* menu = [[NSMenu alloc] initWithTitle:ns_string(title)];
  menu.autoenablesItems = NO;  // the page's own enabled flags hold
  for (const auto& entry : entries) {
    if (entry.kind == MenuEntry::Kind::kSeparator) {
      [menu addItem:[NSMenuItem separatorItem]];
      continue;
    }
    NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:ns_string(entry.text)
                                                  action:nullptr
                                           keyEquivalent:@""];
    if (entry.kind == MenuEntry::Kind::kSubmenu) {
      item.submenu = menu_of(entry.text, entry.items, target, roles);
      if (roles && entry.role == MenuEntry::Role::kWindows) roles->windows = item.submenu;
      if (roles && entry.role == MenuEntry::Role::kHelp) roles->help = item.submenu;
    } else {
      item.target = target;  // held weakly: the menu keeps it in representedObject
      item.representedObject = target;
      item.action = @selector(chosen:);
      item.tag = static_cast<NSInteger>(entry.rid);
      if (entry.kind == MenuEntry::Kind::kCheck) {
        item.state = entry.checked ? NSControlStateValueOn : NSControlStateValueOff;
        [target addCheckItem:item.tag];
      }
      if (entry.shortcut) {
        item.keyEquivalent = key_equivalent_of(*entry.shortcut);
        item.keyEquivalentModifierMask = modifier_flags_of(entry.shortcut->modifiers);
      }
      if (entry.icon) item.image = image_of(*entry.icon);
    }
    item.enabled = entry.enabled;
    [menu addItem:item];
  }
  return menu;
}

NSMenu* make_page_menu(const detail::MenuSnapshot& menu, detail::MenuChosen chosen, PageMenuRoles* roles) {
  WSPageMenuTarget* target = [[WSPageMenuTarget alloc] initWithChosen:std::move(chosen)];
  return menu_of(menu.title, menu.items, target, roles);
}

}  // namespace

void pop_up_page_menu(NSView* view, const detail::MenuSnapshot& menu, detail::Point at,
                      detail::MenuChosen chosen) {
  NSMenu* shown = make_page_menu(menu, std::move(chosen), nullptr);
  // Page coordinates count from the top left of the view.
  NSPoint point = NSMakePoint(at.x, view.isFlipped ? at.y : NSHeight(view.bounds) - at.y);
  // The menu tracks in a loop of its own: after the reply, not inside WebKit's callback.
  dispatch_async(dispatch_get_main_queue(), ^{
    [shown popUpMenuPositioningItem:nil atLocation:point inView:view];
  });
}

void set_page_menu_bar(const detail::MenuSnapshot& menu, detail::MenuChosen chosen) {
  PageMenuRoles roles;
  NSApp.mainMenu = make_page_menu(menu, std::move(chosen), &roles);
  if (roles.windows) NSApp.windowsMenu = roles.windows;
  if (roles.help) NSApp.helpMenu = roles.help;
}

}  // namespace webshell::cocoa
