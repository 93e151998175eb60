#include "gtk_zoom.h"

#include <vector>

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

// The characters the key of a key event carries in the layout it was typed in, at every shift level.
std::vector<char32_t> characters_on_key(GdkEvent* event) {
  std::vector<char32_t> characters;
  GdkKeymapKey* keys = nullptr;
  guint* keyvals = nullptr;
  int count = 0;
  if (!gdk_display_map_keycode(gdk_event_get_display(event), gdk_key_event_get_keycode(event), &keys,
                               &keyvals, &count))
    return characters;
  for (int i = 0; i < count; ++i)
    if (keys[i].group == static_cast<int>(gdk_key_event_get_layout(event)))
      characters.push_back(gdk_keyval_to_unicode(keyvals[i]));
  g_free(keys);
  g_free(keyvals);
  return characters;
}

// Ctrl (with Shift or not) and the layout's own plus, equals, minus or zero key, or the keypad's:
// where plus needs Shift, where equals does, where the zero key types another character first.
gboolean on_key(GtkEventControllerKey* controller, guint keyval, guint, GdkModifierType state,
                gpointer view) {
  constexpr auto kOthers = GDK_ALT_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK;
  if (!(state & GDK_CONTROL_MASK) || (state & kOthers)) return FALSE;
  GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
  if (!event) return FALSE;
  auto on_key = characters_on_key(event);
  auto zoom = detail::zoom_key(gdk_keyval_to_unicode(keyval), on_key);
  if (!zoom) return FALSE;
  change_page_zoom(WEBKIT_WEB_VIEW(view), *zoom == StandardAction::kZoomIn    ? ZoomChange::kIn
                                          : *zoom == StandardAction::kZoomOut ? ZoomChange::kOut
                                                                              : ZoomChange::kActualSize);
  return TRUE;
}

void add_zoom_keys(GtkWindow* window, WebKitWebView* view) {
  GtkEventController* controller = gtk_event_controller_key_new();
  // As the menu's own shortcuts: only keys the page left alone.
  gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_BUBBLE);
  g_signal_connect(controller, "key-pressed", G_CALLBACK(on_key), view);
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
  add_zoom_keys(window, view);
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
