#include "gtk_window_fit.h"

#include <gdk/x11/gdkx.h>

#include <algorithm>
#include <cmath>

#include "../window_fit.h"
#include "gtk_owned.h"
#include "gtk_x11.h"

namespace webshell::gtk {

namespace {

constexpr char kRequest[] = "webshell-fit-request";

// An X11 window manager's frame before the window is framed and it can be measured: room for a
// title bar and border of the usual size (openbox's is 20 logical pixels tall, KWin's 30).
constexpr detail::Chrome kFrameNotYetKnown{.left = 4, .right = 4, .top = 32, .bottom = 4};

// A Wayland compositor's decorations, which it never tells: as tall, and as much room again below,
// since sway centres the window without its title bar (measured: at scale 2 on 1920 by 1080, a
// window that fits with its title bar had that bar 7 logical pixels above the screen).
constexpr detail::Chrome kCompositorFrame{.left = 4, .right = 4, .top = 32, .bottom = 32};

detail::Chrome expected_frame(GdkDisplay* display, const FitRequest& request) {
  if (request.draws_own_frame) return {};
  return GDK_IS_X11_DISPLAY(display) ? kFrameNotYetKnown : kCompositorFrame;
}

// The work area where the desktop reports one (X11: _NET_WORKAREA, without panels and docks),
// otherwise the whole monitor. Logical pixels.
detail::Area work_area(GdkMonitor* monitor) {
  GdkRectangle area;
  if (GDK_IS_X11_MONITOR(monitor))
    gdk_x11_monitor_get_workarea(monitor, &area);
  else
    gdk_monitor_get_geometry(monitor, &area);
  return {{static_cast<double>(area.x), static_cast<double>(area.y)},
          {static_cast<double>(area.width), static_cast<double>(area.height)}};
}

// Before a window is shown nothing tells where it will open: X11 window managers place new windows
// on the primary monitor unless told otherwise, and with one monitor there is no doubt.
GdkMonitor* likely_monitor(GdkDisplay* display) {
  if (GDK_IS_X11_DISPLAY(display))
    if (GdkMonitor* primary = gdk_x11_display_get_primary_monitor(display)) return primary;
  GListModel* monitors = gdk_display_get_monitors(display);
  if (g_list_model_get_n_items(monitors) == 0) return nullptr;
  g_autoptr(GdkMonitor) first = GDK_MONITOR(g_list_model_get_item(monitors, 0));
  return first;  // the display keeps its own reference
}

detail::FittedWindow fit(const FitRequest& request, detail::Chrome chrome, GdkMonitor* monitor) {
  chrome.top += request.above_page;
  return detail::fit_window(request.size, request.minimum, chrome, work_area(monitor));
}

void apply(GtkWindow* window, const FitRequest& request, const detail::FittedWindow& fitted) {
  gtk_widget_set_size_request(request.page, static_cast<int>(fitted.minimum.width),
                              static_cast<int>(fitted.minimum.height));
  gtk_window_set_default_size(window, static_cast<int>(fitted.content.width),
                              static_cast<int>(fitted.content.height) + request.above_page);
}

// X11: fits the window to its monitor with the frame the window manager gave it and moves the frame
// to the middle of the work area; true once the frame's size was known. GDK measures in logical
// pixels, X in physical ones (GDK_SCALE).
bool place_frame(GtkWidget* widget) {
  auto* request = static_cast<FitRequest*>(g_object_get_data(G_OBJECT(widget), kRequest));
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  auto x = x11_of(GTK_WINDOW(widget));
  if (!request || !x) return true;
  GdkMonitor* monitor = gdk_display_get_monitor_at_surface(gtk_widget_get_display(widget), surface);
  if (!monitor) return true;
  const int scale = gdk_surface_get_scale_factor(surface);
  auto [left, right, top, bottom] = frame_extents(*x);  // physical pixels
  const bool framed = left || right || top || bottom;
  auto logical = [scale](long extent) { return std::ceil(static_cast<double>(extent) / scale); };
  detail::Chrome chrome{
      .left = logical(left), .right = logical(right), .top = logical(top), .bottom = logical(bottom)};
  auto fitted = fit(*request, framed ? chrome : detail::Chrome{}, monitor);
  if (framed) apply(GTK_WINDOW(widget), *request, fitted);
  // The window manager puts the frame's corner where the client asks to be (north-west gravity).
  move_window(*x, static_cast<int>(fitted.position.x * scale), static_cast<int>(fitted.position.y * scale));
  return framed;
}

// The window manager may frame the window only after it is mapped: until it tells the frame's
// size, the window is placed as if it had none, and again once the size is known (within a
// second).
void place_when_mapped(GtkWidget* widget, gpointer) {
  if (place_frame(widget)) return;
  struct Wait {
    Owned<GtkWidget> window;
    int checks = 0;
  };
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 50,
      +[](gpointer data) {
        auto* wait = static_cast<Wait*>(data);
        GtkWidget* window = wait->window.get();
        bool done = !gtk_widget_get_mapped(window) || place_frame(window) || ++wait->checks >= 20;
        return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
      },
      new Wait{Owned<GtkWidget>(GTK_WIDGET(g_object_ref(widget)))},
      +[](gpointer data) { delete static_cast<Wait*>(data); });
}

}  // namespace

void fit_to_screen(GtkWindow* window, const FitRequest& request) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (GdkMonitor* monitor = likely_monitor(display))
    apply(window, request, fit(request, expected_frame(display, request), monitor));
  else
    apply(window, request, {request.size, request.minimum, {}});
  g_object_set_data_full(
      G_OBJECT(window), kRequest, new FitRequest(request),
      +[](gpointer data) { delete static_cast<FitRequest*>(data); });
  g_signal_connect_after(window, "map", G_CALLBACK(place_when_mapped), nullptr);
}

}  // namespace webshell::gtk
