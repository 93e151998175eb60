#include "gtk_x11.h"

#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

#include <algorithm>
#include <vector>

#include "gtk_owned.h"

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

void move_window(const X11Window& x, int left, int top) { XMoveWindow(x.display, x.xid, left, top); }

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

namespace webshell::gtk {

namespace {

// _NET_WM_ICON: width, height, then ARGB pixels, one per long.
void set_icon(GtkWidget* widget, gpointer data) {
  auto* texture = GDK_TEXTURE(data);
  auto x = x11_of(GTK_WINDOW(widget));
  if (!x) return;
  int width = gdk_texture_get_width(texture), height = gdk_texture_get_height(texture);
  std::vector<guint32> argb(static_cast<std::size_t>(width) * height);
  gdk_texture_download(texture, reinterpret_cast<guchar*>(argb.data()), width * 4);
  std::vector<unsigned long> property{static_cast<unsigned long>(width), static_cast<unsigned long>(height)};
  property.insert(property.end(), argb.begin(), argb.end());
  XChangeProperty(x->display, x->xid, XInternAtom(x->display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(property.data()),
                  static_cast<int>(property.size()));
}

}  // namespace

void set_icon_when_realized(GtkWindow* window, GdkTexture* icon) {
  g_signal_connect_after(window, "realize", G_CALLBACK(set_icon), icon);
}

}  // namespace webshell::gtk
