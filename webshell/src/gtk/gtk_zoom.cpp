#include "gtk_zoom.h"

namespace webshell::gtk {

namespace {

constexpr char kZoomOfView[] = "webshell-page-zoom";

// One step a notch: GTK adds up a touchpad's smooth scrolling into whole steps.
gboolean on_scroll(GtkEventControllerScroll* controller, double, double dy, gpointer view) {
  auto state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
  if (!(state & GDK_CONTROL_MASK) || dy == 0) return FALSE;  // the page scrolls
  change_page_zoom(WEBKIT_WEB_VIEW(view), dy < 0 ? ZoomChange::kIn : ZoomChange::kOut);
  return TRUE;
}

// Ctrl+plus needs Shift on many keyboards: browsers also zoom in on Ctrl+=, and take the keypad's keys.
void add_other_zoom_keys(GtkWindow* window) {
  struct Key {
    guint keyval;
    const char* action;
  };
  static constexpr Key kKeys[] = {
      {GDK_KEY_equal, "win.zoom-in"},
      {GDK_KEY_KP_Add, "win.zoom-in"},
      {GDK_KEY_KP_Subtract, "win.zoom-out"},
      {GDK_KEY_KP_0, "win.actual-size"},
  };
  GtkEventController* controller = gtk_shortcut_controller_new();
  // As the menu's own shortcuts: only keys the page left alone.
  gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_BUBBLE);
  for (const auto& key : kKeys)
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(controller),
        gtk_shortcut_new(gtk_keyval_trigger_new(key.keyval, GDK_CONTROL_MASK),
                         gtk_named_action_new(key.action)));
  gtk_widget_add_controller(GTK_WIDGET(window), controller);
}

}  // namespace

void attach_page_zoom(GtkWindow* window, WebKitWebView* view, detail::PageZoom& zoom) {
  g_object_set_data(G_OBJECT(view), kZoomOfView, &zoom);
  webkit_web_view_set_zoom_level(view, zoom.level());
  // Before the page sees the wheel, so Ctrl with it zooms instead of scrolling.
  GtkEventController* scroll = gtk_event_controller_scroll_new(static_cast<GtkEventControllerScrollFlags>(
      GTK_EVENT_CONTROLLER_SCROLL_VERTICAL | GTK_EVENT_CONTROLLER_SCROLL_DISCRETE));
  gtk_event_controller_set_propagation_phase(scroll, GTK_PHASE_CAPTURE);
  g_signal_connect(scroll, "scroll", G_CALLBACK(on_scroll), view);
  gtk_widget_add_controller(GTK_WIDGET(view), scroll);
  add_other_zoom_keys(window);
}

void change_page_zoom(WebKitWebView* view, ZoomChange change) {
  auto* zoom = static_cast<detail::PageZoom*>(g_object_get_data(G_OBJECT(view), kZoomOfView));
  if (!zoom) return;
  // Not kept (a full disk) still zooms for this run: nothing to tell the user.
  switch (change) {
    case ZoomChange::kIn:
      (void)zoom->zoom_in();
      break;
    case ZoomChange::kOut:
      (void)zoom->zoom_out();
      break;
    case ZoomChange::kActualSize:
      (void)zoom->reset();
      break;
  }
  webkit_web_view_set_zoom_level(view, zoom->level());
}

}  // namespace webshell::gtk
