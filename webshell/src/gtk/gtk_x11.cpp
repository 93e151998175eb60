#include "gtk_x11.h"

#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

#include <algorithm>

namespace webshell::gtk {

std::optional<X11Window> x11_of(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!surface || !GDK_IS_X11_SURFACE(surface) || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  return X11Window{gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface)};
}

std::array<long, 4> frame_extents(const X11Window& x) {
  std::array<long, 4> extents{};
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  Atom property = XInternAtom(x.display, "_NET_FRAME_EXTENTS", False);
  if (XGetWindowProperty(x.display, x.xid, property, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 32 && count == 4)
    std::copy_n(reinterpret_cast<long*>(data), 4, extents.begin());
  if (data) XFree(data);
  return extents;
}

bool has_wm_state(const X11Window& x, const char* state) {
  Atom wanted = XInternAtom(x.display, state, False);
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(x.display, x.xid, XInternAtom(x.display, "_NET_WM_STATE", False), 0, 64, False,
                         XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    auto* atoms = reinterpret_cast<Atom*>(data);
    found = std::find(atoms, atoms + count, wanted) != atoms + count;
  }
  if (data) XFree(data);
  return found;
}

}  // namespace webshell::gtk
