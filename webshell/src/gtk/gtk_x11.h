#pragma once
// What GTK 4 does not expose of a window on X11: its id, the window manager's frame and states.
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

}  // namespace webshell::gtk
