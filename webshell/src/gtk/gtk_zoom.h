#pragma once
// Page zoom on a window's web view, from the View menu's items (gtk_menu.cpp), their shortcuts and
// Ctrl with the mouse wheel. The level is the application's (PageZoom decides and keeps it); this
// applies it. The Cocoa backend has no counterpart: the macOS menu offers no page zoom. Main thread.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "../page_zoom.h"
#include "../platform.h"

namespace webshell::gtk {

// Applies `zoom`'s level to `view` and takes Ctrl with the wheel over it, and Ctrl with the zoom
// keys of any keyboard layout (detail::zoom_key: plus or equals, minus, zero, the keypad's) in
// `window`. `zoom` outlives the view.
void attach_page_zoom(GtkWindow* window, WebKitWebView* view, detail::PageZoom& zoom);

enum class ZoomChange { kIn, kOut, kActualSize };
// Changes the application's page zoom and applies it to `view`; nothing without an attached zoom.
void change_page_zoom(WebKitWebView* view, ZoomChange change);

}  // namespace webshell::gtk
