#pragma once
// What an NSWindow and its web view answer about themselves, for the native window's queries.
// Physical pixels counted from the top left of the main screen, as on the other platforms; AppKit
// counts in points from the bottom left. Main thread.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include "../platform.h"

namespace webshell::cocoa {

detail::Placement frame_of(NSWindow* window);
detail::Placement content_rect_of(NSWindow* window);
detail::Placement web_view_rect_of(NSWindow* window, WKWebView* view);
detail::WindowState state_of(NSWindow* window);
std::string theme_of(NSWindow* window);
detail::Screen screen_from(NSScreen* screen);
detail::Point top_left_of(NSRect rect, CGFloat scale);

}  // namespace webshell::cocoa
