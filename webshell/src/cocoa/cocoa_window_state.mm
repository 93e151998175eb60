#include "cocoa_window_state.h"

#include "cocoa_platform.h"

namespace webshell::cocoa {

namespace {

// A rectangle in screen points, measured from the top left of the main screen instead.
NSRect from_top_left(NSRect rect) {
  NSScreen* main = NSScreen.screens.firstObject;
  CGFloat top = main ? NSMaxY(main.frame) : 0;
  return NSMakeRect(NSMinX(rect), top - NSMaxY(rect), NSWidth(rect), NSHeight(rect));
}

detail::Size size_of(NSSize points, CGFloat scale) { return {points.width * scale, points.height * scale}; }

detail::Placement placement_of(NSRect rect, CGFloat scale) {
  return {top_left_of(rect, scale), size_of(rect.size, scale)};
}

}  // namespace

detail::Point top_left_of(NSRect rect, CGFloat scale) {
  NSRect flipped = from_top_left(rect);
  return {NSMinX(flipped) * scale, NSMinY(flipped) * scale};
}

detail::Placement frame_of(NSWindow* window) { return placement_of(window.frame, window.backingScaleFactor); }

detail::Placement content_rect_of(NSWindow* window) {
  return placement_of([window contentRectForFrameRect:window.frame], window.backingScaleFactor);
}

detail::Placement web_view_rect_of(NSWindow* window, WKWebView* view) {
  NSRect in_window = [view convertRect:view.bounds toView:nil];
  NSView* content = window.contentView;
  CGFloat content_height = NSHeight(content.frame);
  CGFloat scale = window.backingScaleFactor;
  return {detail::Point{NSMinX(in_window) * scale, (content_height - NSMaxY(in_window)) * scale},
          size_of(view.bounds.size, scale)};
}

detail::WindowState state_of(NSWindow* window) {
  auto has = [window](NSWindowStyleMask mask) { return (window.styleMask & mask) != 0; };
  return {
      .visible = static_cast<bool>(window.visible),
      .minimised = static_cast<bool>(window.miniaturized),
      .maximised = static_cast<bool>(window.zoomed),
      .full_screen = has(NSWindowStyleMaskFullScreen),
      .focused = static_cast<bool>(window.keyWindow),
      .resizable = has(NSWindowStyleMaskResizable),
      .closable = has(NSWindowStyleMaskClosable),
      .decorated = has(NSWindowStyleMaskTitled),
      .enabled = window.attachedSheet == nil,  // out of reach while a sheet covers it
      .minimizable = has(NSWindowStyleMaskMiniaturizable),
      .maximizable = has(NSWindowStyleMaskResizable),  // zooming is what maximising is on macOS
      .always_on_top = window.level > NSNormalWindowLevel,
  };
}

std::string theme_of(NSWindow* window) {
  NSAppearanceName match = [window.effectiveAppearance
      bestMatchFromAppearancesWithNames:@[ NSAppearanceNameAqua, NSAppearanceNameDarkAqua ]];
  return [match isEqualToString:NSAppearanceNameDarkAqua] ? "dark" : "light";
}

detail::Screen screen_from(NSScreen* screen) {
  CGFloat scale = screen.backingScaleFactor;
  return {.name = std_string(screen.localizedName),
          .position = top_left_of(screen.frame, scale),
          .size = size_of(screen.frame.size, scale),
          .scale = scale,
          .primary = screen == NSScreen.screens.firstObject};
}

}  // namespace webshell::cocoa
