// Menus built by pages, shown by AppKit: the tree of handles turned into an NSMenu, as a pop-up or
// as the application's menu bar. The shown menu is a snapshot: later changes show the next time
// it is shown. Choosing an item ends in the bridge host, which tells the pages.
#include <algorithm>
#include <cstring>

#include "cocoa_platform.h"

using webshell::detail::BridgeHost;

// The target of every page menu item; the item's tag is its handle.
@interface WSPageMenuTarget : NSObject
- (instancetype)initWithHost:(BridgeHost*)host;
- (void)chosen:(NSMenuItem*)item;
@end

@implementation WSPageMenuTarget {
  BridgeHost* _host;
}

- (instancetype)initWithHost:(BridgeHost*)host {
  if ((self = [super init])) _host = host;
  return self;
}

- (void)chosen:(NSMenuItem*)item {
  auto rid = static_cast<std::uint32_t>(item.tag);
  bool checked = _host->menu_item_chosen(rid);
  auto* node = _host->resources().find<webshell::MenuNode>(rid);
  if (node && node->kind == "check") item.state = checked ? NSControlStateValueOn : NSControlStateValueOff;
}

@end

namespace webshell::cocoa {

namespace {

using detail::BridgeCall;
using detail::Json;

// Menu images are drawn at the menu's own size, whatever the page gave.
constexpr CGFloat kMenuImageSide = 16;

NSImage* image_of(const Image& image) {
  NSBitmapImageRep* bitmap =
      [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:nullptr
                                              pixelsWide:image.width
                                              pixelsHigh:image.height
                                           bitsPerSample:8
                                         samplesPerPixel:4
                                                hasAlpha:YES
                                                isPlanar:NO
                                          colorSpaceName:NSDeviceRGBColorSpace
                                            bitmapFormat:NSBitmapFormatAlphaNonpremultiplied
                                             bytesPerRow:image.width * 4
                                            bitsPerPixel:32];
  if (!bitmap || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) return nil;
  std::memcpy(bitmap.bitmapData, image.rgba.data(), image.rgba.size());
  CGFloat scale = kMenuImageSide / std::max(image.width, image.height);
  NSImage* shown = [[NSImage alloc] initWithSize:NSMakeSize(image.width * scale, image.height * scale)];
  [shown addRepresentation:bitmap];
  return shown;
}

class MenuBuilder {
 public:
  MenuBuilder(BridgeHost& host, WSPageMenuTarget* target) : host_(host), target_(target) {}

  // `built`, when given, learns which NSMenu each container handle became.
  NSMenu* build(const MenuNode& container, std::uint32_t rid, std::map<std::uint32_t, NSMenu*>* built,
                int depth = 0) {
    NSMenu* menu = [[NSMenu alloc] initWithTitle:ns_string(container.text)];
    menu.autoenablesItems = NO;  // the page's own enabled flags hold
    if (built) (*built)[rid] = menu;
    for (auto child : container.items) {
      auto* node = host_.resources().find<MenuNode>(child);
      if (!node || depth > 32) continue;
      if (node->kind == "separator") {
        [menu addItem:[NSMenuItem separatorItem]];
        continue;
      }
      NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:ns_string(node->text)
                                                    action:nullptr
                                             keyEquivalent:@""];
      if (node->holds_items())
        item.submenu = build(*node, child, built, depth + 1);
      else
        choose_with(item, *node, child);
      item.enabled = node->enabled;
      [menu addItem:item];
    }
    return menu;
  }

 private:
  void choose_with(NSMenuItem* item, const MenuNode& node, std::uint32_t rid) {
    item.target = target_;
    item.action = @selector(chosen:);
    item.tag = static_cast<NSInteger>(rid);
    if (node.kind == "check") item.state = node.checked ? NSControlStateValueOn : NSControlStateValueOff;
    if (auto shortcut = detail::accelerator_shortcut(node.accelerator, /*primary_is_command=*/true)) {
      item.keyEquivalent = key_equivalent_of(*shortcut);
      item.keyEquivalentModifierMask = modifier_flags_of(shortcut->modifiers);
    }
    if (auto* image = node.icon ? host_.resources().find<Image>(*node.icon) : nullptr)
      item.image = image_of(*image);
  }

  BridgeHost& host_;
  WSPageMenuTarget* target_;
};

Result<PageMenuState*> menu_state(BridgeCall& call) {
  PageBridge* bridge = platform_of(call.app).page_bridge();
  if (!bridge) return fail("this application has no page bridge");
  PageMenuState& state = bridge->menus();
  if (!state.target) state.target = [[WSPageMenuTarget alloc] initWithHost:&bridge->host()];
  return &state;
}

Result<Json> popup(BridgeCall& call) {
  auto menu = detail::menu_container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  auto state = menu_state(call);
  if (!state) return std::unexpected(state.error());
  WSWebView* view = parts_of(call.app, call.label).view;
  if (!view) return fail("no web view to show the menu in");
  NSMenu* shown =
      MenuBuilder(call.host, (*state)->target).build(**menu, call.args["rid"].get<std::uint32_t>(), nullptr);
  // Page coordinates count from the top left of the view.
  CGFloat x = call.args.value("x", 0.0), y = call.args.value("y", 0.0);
  NSPoint at = NSMakePoint(x, view.isFlipped ? y : NSHeight(view.bounds) - y);
  // The menu tracks in a loop of its own: after the reply, not inside WebKit's callback.
  dispatch_async(dispatch_get_main_queue(), ^{
    [shown popUpMenuPositioningItem:nil atLocation:at inView:view];
  });
  return Json();
}

// The system fills the windows menu and the help menu once they are part of the menu bar.
void apply_roles(const PageMenuState& state) {
  auto shown = [&state](const std::optional<std::uint32_t>& rid) -> NSMenu* {
    auto found = rid ? state.bar.find(*rid) : state.bar.end();
    return found == state.bar.end() ? nil : found->second;
  };
  if (NSMenu* windows = shown(state.windows)) NSApp.windowsMenu = windows;
  if (NSMenu* help = shown(state.help)) NSApp.helpMenu = help;
}

Result<Json> set_as_app_menu(BridgeCall& call) {
  auto menu = detail::menu_container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  auto state = menu_state(call);
  if (!state) return std::unexpected(state.error());
  std::map<std::uint32_t, NSMenu*> built;
  NSApp.mainMenu =
      MenuBuilder(call.host, (*state)->target).build(**menu, call.args["rid"].get<std::uint32_t>(), &built);
  (*state)->bar = std::move(built);
  apply_roles(**state);
  return Json();
}

// Remembered, and applied now when the menu is already in the bar, else when it gets there.
template <std::optional<std::uint32_t> PageMenuState::*Role>
Result<Json> set_role(BridgeCall& call) {
  auto menu = detail::menu_container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  auto state = menu_state(call);
  if (!state) return std::unexpected(state.error());
  (**state).*Role = call.args["rid"].get<std::uint32_t>();
  apply_roles(**state);
  return Json();
}

}  // namespace

void add_menu_operations(detail::BridgeHost& host) {
  host.add("menu.popup", popup);
  host.add("menu.set_as_app_menu", set_as_app_menu);
  // A macOS window has no menu bar of its own: there is the application's only.
  host.add("menu.set_as_window_menu",
           [](BridgeCall&) { return detail::unsupported("menu.set_as_window_menu"); });
  host.add("menu.set_as_windows_menu", set_role<&PageMenuState::windows>);
  host.add("menu.set_as_help_menu", set_role<&PageMenuState::help>);
}

}  // namespace webshell::cocoa
