#pragma once
// What GTK 4 does not expose of a window on X11: its id, the window manager's frame and states,
// its position and its icon. The Cocoa backend has no counterpart: AppKit offers all of these.
#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <array>
#include <optional>

namespace webshell::gtk {

struct X11Window {
  Display* display;
  ::Window xid;
};

// Null when the window is not realised or the display is not X11.
std::optional<X11Window> x11_of(GtkWindow* window);

// _NET_FRAME_EXTENTS: left, right, top, bottom; zero without a window manager frame.
std::array<long, 4> frame_extents(const X11Window& x);

// Whether _NET_WM_STATE holds `state` (e.g. "_NET_WM_STATE_HIDDEN") now, as the server has it.
bool has_wm_state(const X11Window& x, const char* state);

// Asks the window manager to put the window's frame at (x, y), physical pixels: GTK 4 has no
// window position.
void move_window(const X11Window& x, int left, int top);

// GTK 4 takes window icons only from an icon theme: on X11 the pixels of `icon` go to the window
// manager once the X window exists, before it is mapped, so GTK's default icon never shows.
// `icon` outlives the window.
void set_icon_when_realized(GtkWindow* window, GdkTexture* icon);

}  // namespace webshell::gtk
