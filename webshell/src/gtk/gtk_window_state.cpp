#include "gtk_window_state.h"

#include <gdk/x11/gdkx.h>

#include "gtk_x11.h"

namespace webshell::gtk {

namespace {

int scale_of(GtkWidget* widget) { return gtk_widget_get_scale_factor(widget); }

detail::Size size_of(GtkWidget* widget) {
  int scale = scale_of(widget);
  return {static_cast<double>(gtk_widget_get_width(widget) * scale),
          static_cast<double>(gtk_widget_get_height(widget) * scale)};
}

GdkToplevelState toplevel_state(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface && GDK_IS_TOPLEVEL(surface) ? gdk_toplevel_get_state(GDK_TOPLEVEL(surface))
                                             : GdkToplevelState{};
}

// GTK's active window follows the keyboard. A Wayland compositor also says which window it has
// activated, and that holds on a seat without a keyboard too, where GTK's notion never turns on.
bool focused(GtkWindow* window, bool on_x11) {
  return gtk_window_is_active(window) ||
         (!on_x11 && (toplevel_state(window) & GDK_TOPLEVEL_STATE_FOCUSED) != 0);
}

}  // namespace

detail::Placement content_rect_of(GtkWindow* window) {
  detail::Placement placement{std::nullopt, size_of(GTK_WIDGET(window))};
  if (auto x = x11_of(window)) {
    int left = 0, top = 0;
    ::Window child;
    XTranslateCoordinates(x->display, x->xid, DefaultRootWindow(x->display), 0, 0, &left, &top, &child);
    placement.position = detail::Point{static_cast<double>(left), static_cast<double>(top)};
    // The X window's own size: GTK counts whole logical pixels, so at scale 2 it takes an odd
    // height the window manager gives (a maximised window under a title bar) for one pixel more.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x->display, x->xid, &attributes))
      placement.size = {static_cast<double>(attributes.width), static_cast<double>(attributes.height)};
  }
  return placement;
}

// The window manager's frame around the content, where X11 tells it.
detail::Placement frame_of(GtkWindow* window) {
  detail::Placement placement = content_rect_of(window);
  auto x = x11_of(window);
  if (!x || !placement.position) return placement;
  auto [left, right, top, bottom] = frame_extents(*x);
  placement.position->x -= static_cast<double>(left);
  placement.position->y -= static_cast<double>(top);
  placement.size.width += static_cast<double>(left + right);
  placement.size.height += static_cast<double>(top + bottom);
  return placement;
}

detail::Placement web_view_rect_of(WebKitWebView* view) {
  GtkWidget* widget = GTK_WIDGET(view);
  detail::Placement placement{detail::Point{}, size_of(widget)};
  auto* root = GTK_WIDGET(gtk_widget_get_root(widget));
  graphene_point_t at = GRAPHENE_POINT_INIT(0, 0), in_window;
  if (root && gtk_widget_compute_point(widget, root, &at, &in_window))
    placement.position = detail::Point{in_window.x * scale_of(widget), in_window.y * scale_of(widget)};
  return placement;
}

detail::WindowState state_of(GtkWindow* window) {
  auto x = x11_of(window);
  bool resizable = gtk_window_get_resizable(window);
  return {
      .visible = static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window))),
      .minimised = (toplevel_state(window) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0,
      .maximised = static_cast<bool>(gtk_window_is_maximized(window)),
      .full_screen = static_cast<bool>(gtk_window_is_fullscreen(window)),
      .focused = focused(window, x.has_value()),
      .resizable = resizable,
      .closable = static_cast<bool>(gtk_window_get_deletable(window)),
      .decorated = static_cast<bool>(gtk_window_get_decorated(window)),
      .enabled = static_cast<bool>(gtk_widget_get_sensitive(GTK_WIDGET(window))),
      .minimizable = true,       // GTK has no way to forbid minimising
      .maximizable = resizable,  // GTK lets a window be maximised exactly when it may be resized
      .always_on_top = x && has_wm_state(*x, "_NET_WM_STATE_ABOVE"),
  };
}

std::string theme_of(GtkWindow* window) {
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window));
  gboolean prefer_dark = FALSE;
  g_autofree char* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme,
               nullptr);
  return prefer_dark || (theme && g_str_has_suffix(theme, "-dark")) ? "dark" : "light";
}

detail::Screen screen_from(GdkMonitor* monitor, bool primary) {
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  const char* name = gdk_monitor_get_connector(monitor);
  if (!name) name = gdk_monitor_get_model(monitor);
  return {.name = name ? name : "",
          .position = {static_cast<double>(area.x * scale), static_cast<double>(area.y * scale)},
          .size = {static_cast<double>(area.width * scale), static_cast<double>(area.height * scale)},
          .scale = static_cast<double>(scale),
          .primary = primary};
}

std::optional<detail::Screen> screen_of(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!surface) return std::nullopt;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface);
  if (!monitor) return std::nullopt;
  bool primary = GDK_IS_X11_DISPLAY(display) && monitor == gdk_x11_display_get_primary_monitor(display);
  return screen_from(monitor, primary);
}

void toggle_maximize(GtkWindow* window) {
  if (gtk_window_is_maximized(window))
    gtk_window_unmaximize(window);
  else
    gtk_window_maximize(window);
}

}  // namespace webshell::gtk
