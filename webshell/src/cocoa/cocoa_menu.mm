// Menu snapshots rendered with AppKit: the application's bar, whose standard items send AppKit's
// standard actions along the responder chain, and page menus as pop-ups and as the menu bar, all
// by one builder.
#include "cocoa_menu.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "cocoa_platform.h"

// The target of items that run code of ours rather than a standard action: About, and a page's
// items.
@interface WSMenuTarget : NSObject
- (instancetype)initWithRun:(std::function<void(NSMenuItem*)>)run;
- (void)run:(NSMenuItem*)item;
@end

@implementation WSMenuTarget {
  std::function<void(NSMenuItem*)> _run;
}

- (instancetype)initWithRun:(std::function<void(NSMenuItem*)>)run {
  if ((self = [super init])) _run = std::move(run);
  return self;
}

- (void)run:(NSMenuItem*)item {
  _run(item);
}

@end

namespace webshell::cocoa {

namespace {

using detail::MenuEntry;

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
// Services is a menu the system fills, not an action.
SEL selector_of(StandardAction action) {
  using enum StandardAction;
  const std::pair<StandardAction, SEL> selectors[] = {
      {kAbout, @selector(run:)},  // sent to the About target
      {kHide, @selector(hide:)},
      {kHideOthers, @selector(hideOtherApplications:)},
      {kQuit, @selector(terminate:)},
      {kCloseWindow, @selector(performClose:)},
      {kUndo, @selector(undo:)},
      {kRedo, @selector(redo:)},
      {kCut, @selector(cut:)},
      {kCopy, @selector(copy:)},
      {kPaste, @selector(paste:)},
      {kSelectAll, @selector(selectAll:)},
      {kToggleFullScreen, @selector(toggleFullScreen:)},
      {kMinimize, @selector(performMiniaturize:)},
      {kZoom, @selector(performZoom:)},
  };
  for (const auto& [known, selector] : selectors)
    if (known == action) return selector;
  return nullptr;
}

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

// What the items of one snapshot answer to, and the menus of it that play a role.
struct MenuContext {
  WSMenuTarget* page = nil;
  // The page's check items, by tag; the standard bar has none.
  std::shared_ptr<std::set<NSInteger>> checks = nullptr;
  WSMenuTarget* about = nil;
  NSMenu* windows = nil;
  NSMenu* help = nil;
};

// Items hold their targets weakly: the item keeps its own in representedObject.
void set_target(NSMenuItem* item, id target) {
  item.target = target;
  item.representedObject = target;
}

void make_standard(NSMenuItem* item, StandardAction action, bool enabled, MenuContext& context) {
  item.action = selector_of(action);
  if (action == StandardAction::kAbout) set_target(item, context.about);
  if (action == StandardAction::kServices) {
    item.submenu = [[NSMenu alloc] initWithTitle:item.title];
    NSApp.servicesMenu = item.submenu;  // the system fills it
  }
  // Menus validate standard items themselves; one meant to be off gets no action, which AppKit greys out.
  if (!enabled) item.action = nullptr;
}

// The item's tag is its handle.
void make_page_item(NSMenuItem* item, const MenuEntry& entry, MenuContext& context) {
  set_target(item, context.page);
  item.action = @selector(run:);
  item.tag = static_cast<NSInteger>(entry.rid);
  if (entry.kind == MenuEntry::Kind::kCheck) {
    item.state = entry.checked ? NSControlStateValueOn : NSControlStateValueOff;
    context.checks->insert(item.tag);
  }
}

// The page's items tell `chosen`; a check item then shows the state it answers.
MenuContext page_context(detail::MenuChosen chosen) {
  auto checks = std::make_shared<std::set<NSInteger>>();
  auto run = [chosen = std::move(chosen), checks](NSMenuItem* item) {
    bool checked = chosen(static_cast<std::uint32_t>(item.tag));
    if (checks->contains(item.tag)) item.state = checked ? NSControlStateValueOn : NSControlStateValueOff;
  };
  return {.page = [[WSMenuTarget alloc] initWithRun:std::move(run)], .checks = checks};
}

NSMenu* menu_of(const std::string& title, const std::vector<MenuEntry>& entries, MenuContext& context);

NSMenuItem* item_of(const MenuEntry& entry, MenuContext& context) {
  if (entry.kind == MenuEntry::Kind::kSeparator) return [NSMenuItem separatorItem];
  NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:ns_string(entry.text)
                                                action:nullptr
                                         keyEquivalent:@""];
  if (entry.kind == MenuEntry::Kind::kSubmenu) {
    item.submenu = menu_of(entry.text, entry.items, context);
    if (entry.role == MenuEntry::Role::kWindows) context.windows = item.submenu;
    if (entry.role == MenuEntry::Role::kHelp) context.help = item.submenu;
  } else if (entry.action) {
    make_standard(item, *entry.action, entry.enabled, context);
  } else {
    make_page_item(item, entry, context);
  }
  if (entry.shortcut) {
    item.keyEquivalent = ns_string(std::string(1, entry.shortcut->key));
    item.keyEquivalentModifierMask = modifier_flags_of(entry.shortcut->modifiers);
  }
  if (entry.icon) item.image = image_of(*entry.icon);
  item.enabled = entry.enabled;
  return item;
}

NSMenu* menu_of(const std::string& title, const std::vector<MenuEntry>& entries, MenuContext& context) {
  NSMenu* menu = [[NSMenu alloc] initWithTitle:ns_string(title)];
  // A page's own enabled flags hold; the application's items are enabled by whoever answers them.
  menu.autoenablesItems = context.page == nil;
  for (const auto& entry : entries) [menu addItem:item_of(entry, context)];
  return menu;
}

// The system lists the open windows in one role's menu and adds its help search to the other's.
void set_main_menu(const detail::MenuSnapshot& menu, MenuContext context) {
  NSApp.mainMenu = menu_of(menu.title, menu.items, context);
  if (context.windows) NSApp.windowsMenu = context.windows;
  if (context.help) NSApp.helpMenu = context.help;
}

}  // namespace

// Opens the standard About panel with exactly the name and the version: the rest (icon, copyright,
// build number) is left to the system and the bundle.
void install_main_menu(const detail::MenuSnapshot& bar, const Identity& identity) {
  NSDictionary* about = @{
    NSAboutPanelOptionApplicationName : ns_string(identity.name),
    NSAboutPanelOptionApplicationVersion : ns_string(identity.version),
  };
  set_main_menu(bar, {.about = [[WSMenuTarget alloc] initWithRun:[about](NSMenuItem*) {
                        [NSApp orderFrontStandardAboutPanelWithOptions:about];
                      }]});
}

void pop_up_page_menu(NSView* view, const detail::MenuSnapshot& menu, detail::Point at,
                      detail::MenuChosen chosen) {
  MenuContext context = page_context(std::move(chosen));
  NSMenu* shown = menu_of(menu.title, menu.items, context);
  // Page coordinates count from the top left of the view.
  NSPoint point = NSMakePoint(at.x, view.isFlipped ? at.y : NSHeight(view.bounds) - at.y);
  // The menu tracks in a loop of its own: after the reply, not inside WebKit's callback.
  dispatch_async(dispatch_get_main_queue(), ^{
    [shown popUpMenuPositioningItem:nil atLocation:point inView:view];
  });
}

void set_page_menu_bar(const detail::MenuSnapshot& menu, detail::MenuChosen chosen) {
  set_main_menu(menu, page_context(std::move(chosen)));
}

}  // namespace webshell::cocoa
