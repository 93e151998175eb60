#pragma once
// What a GTK window and its web view answer about themselves, for the native window's queries.
// Physical pixels; positions from X11, which GTK 4 does not expose. Main thread.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "../platform.h"

namespace webshell::gtk {

detail::Placement frame_of(GtkWindow* window);
detail::Placement content_rect_of(GtkWindow* window);
detail::Placement web_view_rect_of(WebKitWebView* view);
detail::WindowState state_of(GtkWindow* window);
std::string theme_of(GtkWindow* window);
std::optional<detail::Screen> screen_of(GtkWindow* window);
detail::Screen screen_from(GdkMonitor* monitor, bool primary);
void toggle_maximize(GtkWindow* window);

}  // namespace webshell::gtk
