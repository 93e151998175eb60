// Bridge operations that read windows, web views and screens, and toggle zooming. Positions and
// sizes are in physical pixels counted from the top left of the main screen, as on the other
// platforms; AppKit counts in points from the bottom left.
#include <functional>

#include "cocoa_platform.h"

namespace webshell::cocoa {

namespace {

using detail::BridgeCall;
using detail::Json;

Json point(double x, double y) { return {{"x", x}, {"y", y}}; }
Json size(double width, double height) { return {{"width", width}, {"height", height}}; }

// A rectangle in screen points, measured from the top left of the main screen instead.
NSRect from_top_left(NSRect rect) {
  NSScreen* main = NSScreen.screens.firstObject;
  CGFloat top = main ? NSMaxY(main.frame) : 0;
  return NSMakeRect(NSMinX(rect), top - NSMaxY(rect), NSWidth(rect), NSHeight(rect));
}

Json origin_json(NSRect rect, CGFloat scale) {
  NSRect flipped = from_top_left(rect);
  return point(NSMinX(flipped) * scale, NSMinY(flipped) * scale);
}

Json size_json(NSSize points, CGFloat scale) { return size(points.width * scale, points.height * scale); }

Result<NSWindow*> target_window(BridgeCall& call) {
  auto label = detail::target_label(call);
  if (!label) return std::unexpected(label.error());
  NSWindow* window = parts_of(call.app, *label).window;
  if (!window) return fail("no window labelled \"" + *label + "\"");
  return window;
}

Result<Json> with_window(BridgeCall& call, const std::function<Json(NSWindow*)>& read) {
  auto window = target_window(call);
  if (!window) return std::unexpected(window.error());
  return read(*window);
}

Result<Json> with_style(BridgeCall& call, NSWindowStyleMask mask) {
  return with_window(call, [mask](NSWindow* window) { return Json((window.styleMask & mask) != 0); });
}

NSRect content_rect(NSWindow* window) { return [window contentRectForFrameRect:window.frame]; }

std::string theme_of(NSWindow* window) {
  NSAppearanceName match = [window.effectiveAppearance
      bestMatchFromAppearancesWithNames:@[ NSAppearanceNameAqua, NSAppearanceNameDarkAqua ]];
  return [match isEqualToString:NSAppearanceNameDarkAqua] ? "dark" : "light";
}

Json monitor_json(NSScreen* screen) {
  if (!screen) return Json();
  CGFloat scale = screen.backingScaleFactor;
  return {{"name", std_string(screen.localizedName)},
          {"position", origin_json(screen.frame, scale)},
          {"size", size_json(screen.frame.size, scale)},
          {"scale_factor", scale}};
}

Result<Json> monitor_from_point(BridgeCall& call) {
  auto x = detail::number_arg(call.args, "x");
  auto y = detail::number_arg(call.args, "y");
  if (!x || !y) return fail("needs \"x\" and \"y\"");
  for (NSScreen* screen in NSScreen.screens) {
    CGFloat scale = screen.backingScaleFactor;
    NSRect area = from_top_left(screen.frame);
    if (*x >= NSMinX(area) * scale && *x < NSMaxX(area) * scale && *y >= NSMinY(area) * scale &&
        *y < NSMaxY(area) * scale)
      return monitor_json(screen);
  }
  return Json();
}

Result<Json> cursor_position(BridgeCall&) {
  NSPoint at = [NSEvent mouseLocation];
  CGFloat scale = NSScreen.mainScreen ? NSScreen.mainScreen.backingScaleFactor : 1;
  for (NSScreen* screen in NSScreen.screens)
    if (NSPointInRect(at, screen.frame)) scale = screen.backingScaleFactor;
  return origin_json(NSMakeRect(at.x, at.y, 0, 0), scale);
}

Result<Json> web_view_position(BridgeCall& call) {
  auto label = detail::target_label(call);
  if (!label) return std::unexpected(label.error());
  auto parts = parts_of(call.app, *label);
  if (!parts.view) return fail("no web view labelled \"" + *label + "\"");
  NSRect in_window = [parts.view convertRect:parts.view.bounds toView:nil];
  NSView* content = parts.window.contentView;
  CGFloat content_height = NSHeight(content.frame);
  CGFloat scale = parts.window.backingScaleFactor;
  return point(NSMinX(in_window) * scale, (content_height - NSMaxY(in_window)) * scale);
}

Result<Json> web_view_size(BridgeCall& call) {
  auto label = detail::target_label(call);
  if (!label) return std::unexpected(label.error());
  auto parts = parts_of(call.app, *label);
  if (!parts.view) return fail("no web view labelled \"" + *label + "\"");
  return size_json(parts.view.bounds.size, parts.window.backingScaleFactor);
}

}  // namespace

void add_window_operations(detail::BridgeHost& host) {
  host.add("window.title", [](BridgeCall& c) {
    return with_window(c, [](NSWindow* w) { return Json(std_string(w.title)); });
  });
  host.add("window.theme",
           [](BridgeCall& c) { return with_window(c, [](NSWindow* w) { return Json(theme_of(w)); }); });
  host.add("window.scale_factor", [](BridgeCall& c) {
    return with_window(c, [](NSWindow* w) { return Json(w.backingScaleFactor); });
  });
  host.add("window.inner_position", [](BridgeCall& c) {
    return with_window(c, [](NSWindow* w) { return origin_json(content_rect(w), w.backingScaleFactor); });
  });
  host.add("window.outer_position", [](BridgeCall& c) {
    return with_window(c, [](NSWindow* w) { return origin_json(w.frame, w.backingScaleFactor); });
  });
  host.add("window.inner_size", [](BridgeCall& c) {
    return with_window(c, [](NSWindow* w) { return size_json(content_rect(w).size, w.backingScaleFactor); });
  });
  host.add("window.outer_size", [](BridgeCall& c) {
    return with_window(c, [](NSWindow* w) { return size_json(w.frame.size, w.backingScaleFactor); });
  });
  host.add("window.current_monitor",
           [](BridgeCall& c) { return with_window(c, [](NSWindow* w) { return monitor_json(w.screen); }); });
  host.add("window.primary_monitor",
           [](BridgeCall&) -> Result<Json> { return monitor_json(NSScreen.screens.firstObject); });
  host.add("window.available_monitors", [](BridgeCall&) -> Result<Json> {
    Json list = Json::array();
    for (NSScreen* screen in NSScreen.screens) list.push_back(monitor_json(screen));
    return list;
  });
  host.add("window.monitor_from_point", monitor_from_point);
  host.add("window.cursor_position", cursor_position);

  host.add("window.is_always_on_top", [](BridgeCall& c) {
    return with_window(c, [](NSWindow* w) { return Json(w.level > NSNormalWindowLevel); });
  });
  host.add("window.is_closable", [](BridgeCall& c) { return with_style(c, NSWindowStyleMaskClosable); });
  host.add("window.is_decorated", [](BridgeCall& c) { return with_style(c, NSWindowStyleMaskTitled); });
  // A window is out of reach while a sheet covers it.
  host.add("window.is_enabled", [](BridgeCall& c) {
    return with_window(c, [](NSWindow* w) { return Json(w.attachedSheet == nil); });
  });
  host.add("window.is_focused", [](BridgeCall& c) {
    return with_window(c, [](NSWindow* w) { return Json(static_cast<bool>(w.keyWindow)); });
  });
  host.add("window.is_fullscreen", [](BridgeCall& c) { return with_style(c, NSWindowStyleMaskFullScreen); });
  // Zooming is what maximising is on macOS; a window may zoom when it may be resized.
  host.add("window.is_maximizable", [](BridgeCall& c) { return with_style(c, NSWindowStyleMaskResizable); });
  host.add("window.is_maximized", [](BridgeCall& c) {
    return with_window(c, [](NSWindow* w) { return Json(static_cast<bool>(w.zoomed)); });
  });
  host.add("window.is_minimizable",
           [](BridgeCall& c) { return with_style(c, NSWindowStyleMaskMiniaturizable); });
  host.add("window.is_minimized", [](BridgeCall& c) {
    return with_window(c, [](NSWindow* w) { return Json(static_cast<bool>(w.miniaturized)); });
  });
  host.add("window.is_resizable", [](BridgeCall& c) { return with_style(c, NSWindowStyleMaskResizable); });
  host.add("window.is_visible", [](BridgeCall& c) {
    return with_window(c, [](NSWindow* w) { return Json(static_cast<bool>(w.visible)); });
  });

  host.add("window.toggle_maximize", [](BridgeCall& c) {
    return with_window(c, [](NSWindow* w) {
      [w zoom:nil];
      return Json();
    });
  });

  host.add("webview.position", web_view_position);
  host.add("webview.size", web_view_size);
}

}  // namespace webshell::cocoa
