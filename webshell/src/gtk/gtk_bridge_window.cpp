// Bridge operations that read windows, web views and monitors, and toggle maximisation.
// Positions and sizes are in physical pixels; positions come from X11, which GTK 4 does not expose.
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

#include <mutex>

#include "../app_impl.h"
#include "gtk_bridge.h"

namespace webshell::gtk {

namespace {

Result<GtkWindow*> target_window(Call& call) {
  std::string label = call.label;
  if (call.args.is_object() && call.args.contains("label")) {
    auto given = text_arg(call.args, "label");
    if (!given) return std::unexpected(given.error());
    label = *given;
  }
  GtkWindow* window = gtk_window_of(call.app, label);
  if (!window) return fail("no window labelled \"" + label + "\"");
  return window;
}

// Runs `read` on the target window and returns its answer.
template <class Read>
Result<Json> with_window(Call& call, Read read) {
  auto window = target_window(call);
  if (!window) return std::unexpected(window.error());
  return Json(read(*window));
}

// Runs a yes-or-no reading on the target window.
template <class Read>
Result<Json> window_flag(Call& call, Read read) {
  return with_window(call, [&](GtkWindow* window) { return static_cast<bool>(read(window)); });
}

int scale_of(GtkWindow* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

Json point(double x, double y) { return {{"x", x}, {"y", y}}; }
Json size(double width, double height) { return {{"width", width}, {"height", height}}; }

struct X11Window {
  Display* display;
  ::Window xid;
};

std::optional<X11Window> x11_of(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!surface || !GDK_IS_X11_SURFACE(surface) || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  return X11Window{gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface)};
}

// _NET_FRAME_EXTENTS: left, right, top, bottom; zero without a window manager frame.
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
  auto extents = frame_extents(*x11_of(window));
  return point((*inner)["x"].get<double>() - extents[0], (*inner)["y"].get<double>() - extents[2]);
}

Json inner_size(GtkWindow* window) {
  int scale = scale_of(window);
  return size(gtk_widget_get_width(GTK_WIDGET(window)) * scale,
              gtk_widget_get_height(GTK_WIDGET(window)) * scale);
}

Json outer_size(GtkWindow* window) {
  Json inner = inner_size(window);
  auto x = x11_of(window);
  if (!x) return inner;
  auto extents = frame_extents(*x);
  return size(inner["width"].get<double>() + extents[0] + extents[1],
              inner["height"].get<double>() + extents[2] + extents[3]);
}

GdkToplevelState state_of(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface && GDK_IS_TOPLEVEL(surface) ? gdk_toplevel_get_state(GDK_TOPLEVEL(surface))
                                             : GdkToplevelState{};
}

Json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return Json();
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  const char* name = gdk_monitor_get_connector(monitor);
  if (!name) name = gdk_monitor_get_model(monitor);
  return {{"name", name ? name : ""},
          {"position", point(area.x * scale, area.y * scale)},
          {"size", size(area.width * scale, area.height * scale)},
          {"scale_factor", scale}};
}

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

Result<Json> current_monitor(Call& call) {
  auto window = target_window(call);
  if (!window) return std::unexpected(window.error());
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(*window));
  if (!surface) return Json();
  return monitor_json(
      gdk_display_get_monitor_at_surface(gtk_widget_get_display(GTK_WIDGET(*window)), surface));
}

Result<Json> primary_monitor(Call&) {
  GdkDisplay* display = gdk_display_get_default();
  if (GDK_IS_X11_DISPLAY(display)) return monitor_json(gdk_x11_display_get_primary_monitor(display));
  auto monitors = monitors_of(display);
  return monitors.empty() ? Json() : monitor_json(monitors.front());
}

Result<Json> available_monitors(Call&) {
  Json list = Json::array();
  for (auto* monitor : monitors_of(gdk_display_get_default())) list.push_back(monitor_json(monitor));
  return list;
}

Result<Json> monitor_from_point(Call& call) {
  auto x = number_arg(call.args, "x");
  auto y = number_arg(call.args, "y");
  if (!x || !y) return fail("needs \"x\" and \"y\"");
  for (auto* monitor : monitors_of(gdk_display_get_default())) {
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    int scale = gdk_monitor_get_scale_factor(monitor);
    if (*x >= area.x * scale && *x < (area.x + area.width) * scale && *y >= area.y * scale &&
        *y < (area.y + area.height) * scale)
      return monitor_json(monitor);
  }
  return Json();
}

Result<Json> cursor_position(Call&) {
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) return fail("the cursor position is only known on X11");
  Display* x = gdk_x11_display_get_xdisplay(display);
  ::Window root, child;
  int root_x = 0, root_y = 0, win_x, win_y;
  unsigned int mask;
  XQueryPointer(x, DefaultRootWindow(x), &root, &child, &root_x, &root_y, &win_x, &win_y, &mask);
  return point(root_x, root_y);
}

Result<Json> list_windows(Call& call) {
  Json labels = Json::array();
  auto& state = call.app.impl();
  std::lock_guard lock(state.windows_mutex);
  for (const auto& [label, window] : state.windows) labels.push_back(label);
  return labels;
}

Result<Json> list_web_views(Call& call) {
  auto labels = list_windows(call);
  Json views = Json::array();
  for (const auto& label : *labels) views.push_back({{"label", label}, {"window_label", label}});
  return views;
}

Result<WebKitWebView*> target_view(Call& call) {
  if (!call.args.is_object() || !call.args.contains("label")) return call.view;
  auto label = text_arg(call.args, "label");
  if (!label) return std::unexpected(label.error());
  WebKitWebView* view = web_view_of(call.app, *label);
  if (!view) return fail("no web view labelled \"" + *label + "\"");
  return view;
}

Result<Json> web_view_position(Call& call) {
  auto view = target_view(call);
  if (!view) return std::unexpected(view.error());
  auto* root = GTK_WIDGET(gtk_widget_get_root(GTK_WIDGET(*view)));
  graphene_point_t at = GRAPHENE_POINT_INIT(0, 0), in_window;
  if (!root || !gtk_widget_compute_point(GTK_WIDGET(*view), root, &at, &in_window)) return point(0, 0);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(*view));
  return point(in_window.x * scale, in_window.y * scale);
}

Result<Json> web_view_size(Call& call) {
  auto view = target_view(call);
  if (!view) return std::unexpected(view.error());
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(*view));
  return size(gtk_widget_get_width(GTK_WIDGET(*view)) * scale,
              gtk_widget_get_height(GTK_WIDGET(*view)) * scale);
}

std::string theme_of(GtkWindow* window) {
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window));
  gboolean prefer_dark = FALSE;
  g_autofree char* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme,
               nullptr);
  return prefer_dark || (theme && g_str_has_suffix(theme, "-dark")) ? "dark" : "light";
}

}  // namespace

void add_window_operations(OperationTable& table) {
  table["window.list"] = list_windows;
  table["window.title"] = [](Call& c) {
    return with_window(c, [](GtkWindow* w) {
      const char* title = gtk_window_get_title(w);
      return std::string(title ? title : "");
    });
  };
  table["window.theme"] = [](Call& c) { return with_window(c, theme_of); };
  table["window.scale_factor"] = [](Call& c) { return with_window(c, scale_of); };
  table["window.inner_position"] = [](Call& c) -> Result<Json> {
    auto window = target_window(c);
    return window ? inner_position(*window) : std::unexpected(window.error());
  };
  table["window.outer_position"] = [](Call& c) -> Result<Json> {
    auto window = target_window(c);
    return window ? outer_position(*window) : std::unexpected(window.error());
  };
  table["window.inner_size"] = [](Call& c) { return with_window(c, inner_size); };
  table["window.outer_size"] = [](Call& c) { return with_window(c, outer_size); };
  // Android activities and iOS scenes have no counterpart here.
  table["window.activity_name"] = [](Call&) { return unsupported("window.activity_name"); };
  table["window.scene_identifier"] = [](Call&) { return unsupported("window.scene_identifier"); };
  table["window.current_monitor"] = current_monitor;
  table["window.primary_monitor"] = primary_monitor;
  table["window.available_monitors"] = available_monitors;
  table["window.monitor_from_point"] = monitor_from_point;
  table["window.cursor_position"] = cursor_position;

  table["window.is_always_on_top"] = [](Call& c) {
    return with_window(c, [](GtkWindow* w) {
      auto x = x11_of(w);
      return x && has_wm_state(*x, "_NET_WM_STATE_ABOVE");
    });
  };
  table["window.is_closable"] = [](Call& c) { return window_flag(c, gtk_window_get_deletable); };
  table["window.is_decorated"] = [](Call& c) { return window_flag(c, gtk_window_get_decorated); };
  table["window.is_enabled"] = [](Call& c) {
    return window_flag(c, [](GtkWindow* w) { return gtk_widget_get_sensitive(GTK_WIDGET(w)); });
  };
  table["window.is_focused"] = [](Call& c) { return window_flag(c, gtk_window_is_active); };
  table["window.is_fullscreen"] = [](Call& c) { return window_flag(c, gtk_window_is_fullscreen); };
  // GTK lets a window be maximised exactly when it may be resized.
  table["window.is_maximizable"] = [](Call& c) { return window_flag(c, gtk_window_get_resizable); };
  table["window.is_maximized"] = [](Call& c) { return window_flag(c, gtk_window_is_maximized); };
  // GTK has no way to forbid minimising.
  table["window.is_minimizable"] = [](Call& c) { return with_window(c, [](GtkWindow*) { return true; }); };
  table["window.is_minimized"] = [](Call& c) {
    return with_window(c, [](GtkWindow* w) { return (state_of(w) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0; });
  };
  table["window.is_resizable"] = [](Call& c) { return window_flag(c, gtk_window_get_resizable); };
  table["window.is_visible"] = [](Call& c) {
    return window_flag(c, [](GtkWindow* w) { return gtk_widget_get_visible(GTK_WIDGET(w)); });
  };

  table["window.toggle_maximize"] = [](Call& c) {
    return with_window(c, [](GtkWindow* w) {
      if (gtk_window_is_maximized(w))
        gtk_window_unmaximize(w);
      else
        gtk_window_maximize(w);
      return nullptr;
    });
  };

  table["webview.list"] = list_web_views;
  table["webview.position"] = web_view_position;
  table["webview.size"] = web_view_size;
  table["webview.toggle_devtools"] = [](Call&) -> Result<Json> {
    return fail("webview.toggle_devtools: this shell has no developer tools; nothing was toggled");
  };
}

}  // namespace webshell::gtk
