// Bridge operations that read windows, web views and monitors, and toggle maximisation.
// Positions and sizes are in physical pixels; positions come from X11, which GTK 4 does not expose.
#include <gdk/x11/gdkx.h>

#include "gtk_bridge.h"
#include "gtk_x11.h"

namespace webshell::gtk {

namespace {

// Finds the window that the call is aimed at, by its label. The pointer is borrowed, so it is good
// for the handling of this call and must not be kept.
Result<GtkWindow*> target_window(BridgeCall& call) {
  auto label = detail::target_label(call);
  if (!label) return std::unexpected(label.error());
  GtkWindow* window = gtk_window_of(call.app, *label);
  if (!window) return fail("no window labelled \"" + *label + "\"");
  return window;
}

// Runs `read` on the target window and returns its answer.
template <class Read>
Result<Json> with_window(BridgeCall& call, Read read) {
  auto window = target_window(call);
  if (!window) return std::unexpected(window.error());
  // The reading is converted to JSON here, so `read` must return a plain value. Readings that can
  // fail return a Result instead and are registered without this helper.
  return Json(read(*window));
}

// Runs a yes-or-no reading on the target window.
template <class Read>
Result<Json> window_flag(BridgeCall& call, Read read) {
  // GTK's getters return gboolean, which is an int; without the cast the page would receive 1 or 0
  // instead of true or false.
  return with_window(call, [&](GtkWindow* window) { return static_cast<bool>(read(window)); });
}

int scale_of(GtkWindow* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

Json point(double x, double y) { return {{"x", x}, {"y", y}}; }
Json size(double width, double height) { return {{"width", width}, {"height", height}}; }

// Finds where the window's own origin lies on the root window. X11 answers in physical pixels, so
// no scale is applied. The child window is not used, but Xlib needs somewhere to write it.
Result<Json> inner_position(GtkWindow* window) {
  auto x = x11_of(window);
  if (!x) return fail("window positions are only known on X11");
  int left = 0, top = 0;
  ::Window child;
  XTranslateCoordinates(x->display, x->xid, DefaultRootWindow(x->display), 0, 0, &left, &top, &child);
  return point(left, top);
}

Result<Json> outer_position(GtkWindow* window) {
  auto inner = inner_position(window);
  if (!inner) return inner;
  // The extents come in the order left, right, top, bottom. An inner position of (110, 140) with
  // extents 10, 10, 30, 10 gives (100, 110). Taking the X11 window without a check is sound here
  // because inner_position has just succeeded with it.
  auto extents = frame_extents(*x11_of(window));
  return point((*inner)["x"].get<double>() - extents[0], (*inner)["y"].get<double>() - extents[2]);
}

// GTK measures in logical units, so 800 by 600 at scale 2 is reported as 1600 by 1200.
Json inner_size(GtkWindow* window) {
  int scale = scale_of(window);
  return size(gtk_widget_get_width(GTK_WIDGET(window)) * scale,
              gtk_widget_get_height(GTK_WIDGET(window)) * scale);
}

Json outer_size(GtkWindow* window) {
  Json inner = inner_size(window);
  auto x = x11_of(window);
  // Without X11 the frame cannot be measured, so the inner size is the answer. With it, 800 by 600
  // and extents 10, 10, 30, 10 give 820 by 640.
  if (!x) return inner;
  auto extents = frame_extents(*x);
  return size(inner["width"].get<double>() + extents[0] + extents[1],
              inner["height"].get<double>() + extents[2] + extents[3]);
}

// A window that has not been realised has no surface yet; it then counts as having no state flags,
// and so as not minimised.
GdkToplevelState state_of(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface && GDK_IS_TOPLEVEL(surface) ? gdk_toplevel_get_state(GDK_TOPLEVEL(surface))
                                             : GdkToplevelState{};
}

// Describes a monitor in physical pixels, its logical geometry multiplied by its own scale. No
// monitor becomes a JSON null.
Json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return Json();
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  const char* name = gdk_monitor_get_connector(monitor);
  // The connector name, such as "HDMI-1", may be unknown; the model is tried next, and an empty
  // name is the last resort.
  if (!name) name = gdk_monitor_get_model(monitor);
  return {{"name", name ? name : ""},
          {"position", point(area.x * scale, area.y * scale)},
          {"size", size(area.width * scale, area.height * scale)},
          {"scale_factor", scale}};
}

// Collects the display's monitors as borrowed pointers. They hold only while the display still
// lists them, so use them at once and do not keep them past a return to the main loop.
std::vector<GdkMonitor*> monitors_of(GdkDisplay* display) {
  std::vector<GdkMonitor*> monitors;
  GListModel* list = gdk_display_get_monitors(display);
  for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
    auto* monitor = GDK_MONITOR(g_list_model_get_item(list, i));
    monitors.push_back(monitor);
    g_object_unref(monitor);  // the display keeps it
  }
  return monitors;
}

Result<Json> current_monitor(BridgeCall& call) {
  auto window = target_window(call);
  if (!window) return std::unexpected(window.error());
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(*window));
  // Before the window is realised there is no surface to place on a monitor, so the answer is null
  // rather than an error.
  if (!surface) return Json();
  return monitor_json(
      gdk_display_get_monitor_at_surface(gtk_widget_get_display(GTK_WIDGET(*window)), surface));
}

Result<Json> primary_monitor(BridgeCall&) {
  GdkDisplay* display = gdk_display_get_default();
  // Only X11 tells which monitor is primary. Elsewhere the first in the display's list stands in,
  // or null if the list is empty.
  if (GDK_IS_X11_DISPLAY(display)) return monitor_json(gdk_x11_display_get_primary_monitor(display));
  auto monitors = monitors_of(display);
  return monitors.empty() ? Json() : monitor_json(monitors.front());
}

Result<Json> available_monitors(BridgeCall&) {
  Json list = Json::array();
  for (auto* monitor : monitors_of(gdk_display_get_default())) list.push_back(monitor_json(monitor));
  return list;
}

// Takes a point in physical pixels and answers with the first monitor that contains it, or null if
// none does.
Result<Json> monitor_from_point(BridgeCall& call) {
  auto x = number_arg(call.args, "x");
  auto y = number_arg(call.args, "y");
  if (!x || !y) return fail("needs \"x\" and \"y\"");
  for (auto* monitor : monitors_of(gdk_display_get_default())) {
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    int scale = gdk_monitor_get_scale_factor(monitor);
    // The left and top edges count as inside, the right and bottom ones do not. With two monitors
    // 1920 wide side by side at scale 1, x = 1919 is on the first and x = 1920 on the second, so
    // neighbours never both claim a point.
    if (*x >= area.x * scale && *x < (area.x + area.width) * scale && *y >= area.y * scale &&
        *y < (area.y + area.height) * scale)
      return monitor_json(monitor);
  }
  return Json();
}

Result<Json> cursor_position(BridgeCall&) {
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) return fail("the cursor position is only known on X11");
  Display* x = gdk_x11_display_get_xdisplay(display);
  ::Window root, child;
  int root_x = 0, root_y = 0, win_x, win_y;
  unsigned int mask;
  // The position relative to the root window is the one wanted. The other results are not used,
  // but XQueryPointer writes them all, so each needs a variable.
  XQueryPointer(x, DefaultRootWindow(x), &root, &child, &root_x, &root_y, &win_x, &win_y, &mask);
  return point(root_x, root_y);
}

// The counterpart of target_window for web views: same choice of label, same borrowed pointer.
Result<WebKitWebView*> target_view(BridgeCall& call) {
  auto label = detail::target_label(call);
  if (!label) return std::unexpected(label.error());
  WebKitWebView* view = web_view_of(call.app, *label);
  if (!view) return fail("no web view labelled \"" + *label + "\"");
  return view;
}

// Gives the view's top left corner relative to its window, not to the screen. A view 40 units
// below the window's top at scale 2 is at (0, 80).
Result<Json> web_view_position(BridgeCall& call) {
  auto view = target_view(call);
  if (!view) return std::unexpected(view.error());
  auto* root = GTK_WIDGET(gtk_widget_get_root(GTK_WIDGET(*view)));
  graphene_point_t at = GRAPHENE_POINT_INIT(0, 0), in_window;
  // A view outside any window, or one whose position cannot be worked out, is reported at the
  // origin rather than as an error.
  if (!root || !gtk_widget_compute_point(GTK_WIDGET(*view), root, &at, &in_window)) return point(0, 0);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(*view));
  return point(in_window.x * scale, in_window.y * scale);
}

Result<Json> web_view_size(BridgeCall& call) {
  auto view = target_view(call);
  if (!view) return std::unexpected(view.error());
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(*view));
  return size(gtk_widget_get_width(GTK_WIDGET(*view)) * scale,
              gtk_widget_get_height(GTK_WIDGET(*view)) * scale);
}

// Reads the theme from the settings the window uses. Dark is either the preference that
// DesktopAppearance also writes, or a theme that is dark by name, such as "Adwaita-dark".
std::string theme_of(GtkWindow* window) {
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window));
  gboolean prefer_dark = FALSE;
  g_autofree char* theme = nullptr;
  // The theme name is returned as a copy, which g_autofree releases; it may be null, hence the
  // check before the suffix is compared.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme,
               nullptr);
  return prefer_dark || (theme && g_str_has_suffix(theme, "-dark")) ? "dark" : "light";
}

}  // namespace

// Registers each operation under the name that pages call it by. Most go through with_window or
// window_flag, so an unknown label gives the same error for all of these.
void add_window_operations(detail::BridgeHost& host) {
  host.add("window.title", [](BridgeCall& c) {
    return with_window(c, [](GtkWindow* w) {
      const char* title = gtk_window_get_title(w);
      return std::string(title ? title : "");
    });
  });
  host.add("window.theme", [](BridgeCall& c) { return with_window(c, theme_of); });
  host.add("window.scale_factor", [](BridgeCall& c) { return with_window(c, scale_of); });
  // The declared return type lets both branches become one Result, and lets the "only known on
  // X11" failure through to the page.
  host.add("window.inner_position", [](BridgeCall& c) -> Result<Json> {
    auto window = target_window(c);
    return window ? inner_position(*window) : std::unexpected(window.error());
  });
  host.add("window.outer_position", [](BridgeCall& c) -> Result<Json> {
    auto window = target_window(c);
    return window ? outer_position(*window) : std::unexpected(window.error());
  });
  host.add("window.inner_size", [](BridgeCall& c) { return with_window(c, inner_size); });
  host.add("window.outer_size", [](BridgeCall& c) { return with_window(c, outer_size); });
  host.add("window.current_monitor", current_monitor);
  host.add("window.primary_monitor", primary_monitor);
  host.add("window.available_monitors", available_monitors);
  host.add("window.monitor_from_point", monitor_from_point);
  host.add("window.cursor_position", cursor_position);

  // Asks the window manager's state on X11; on other display systems the answer is false, not an
  // error.
  host.add("window.is_always_on_top", [](BridgeCall& c) {
    return with_window(c, [](GtkWindow* w) {
      auto x = x11_of(w);
      return x && has_wm_state(*x, "_NET_WM_STATE_ABOVE");
    });
  });
  host.add("window.is_closable", [](BridgeCall& c) { return window_flag(c, gtk_window_get_deletable); });
  host.add("window.is_decorated", [](BridgeCall& c) { return window_flag(c, gtk_window_get_decorated); });
  host.add("window.is_enabled", [](BridgeCall& c) {
    return window_flag(c, [](GtkWindow* w) { return gtk_widget_get_sensitive(GTK_WIDGET(w)); });
  });
  host.add("window.is_focused", [](BridgeCall& c) { return window_flag(c, gtk_window_is_active); });
  host.add("window.is_fullscreen", [](BridgeCall& c) { return window_flag(c, gtk_window_is_fullscreen); });
  // GTK lets a window be maximised exactly when it may be resized.
  host.add("window.is_maximizable", [](BridgeCall& c) { return window_flag(c, gtk_window_get_resizable); });
  host.add("window.is_maximized", [](BridgeCall& c) { return window_flag(c, gtk_window_is_maximized); });
  // GTK has no way to forbid minimising.
  host.add("window.is_minimizable",
           [](BridgeCall& c) { return with_window(c, [](GtkWindow*) { return true; }); });
  host.add("window.is_minimized", [](BridgeCall& c) {
    return with_window(c, [](GtkWindow* w) { return (state_of(w) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0; });
  });
  host.add("window.is_resizable", [](BridgeCall& c) { return window_flag(c, gtk_window_get_resizable); });
  // This is the widget's own visible flag: a minimised window, or one covered by others, still
  // counts as visible.
  host.add("window.is_visible", [](BridgeCall& c) {
    return window_flag(c, [](GtkWindow* w) { return gtk_widget_get_visible(GTK_WIDGET(w)); });
  });

  // Maximising is a request to the window manager, so the state may not have changed yet when the
  // call returns. The nullptr gives the page a JSON null as its answer.
  host.add("window.toggle_maximize", [](BridgeCall& c) {
    return with_window(c, [](GtkWindow* w) {
      if (gtk_window_is_maximized(w))
        gtk_window_unmaximize(w);
      else
        gtk_window_maximize(w);
      return nullptr;
    });
  });

  host.add("webview.position", web_view_position);
  host.add("webview.size", web_view_size);
}

}  // namespace webshell::gtk
