#include "gtk_spelling.h"

#include <gtk/gtk.h>

#include <utility>

#include "gtk_owned.h"

namespace webshell::gtk {

void Spelling::start() {
  if (started()) return;
  started_ = true;
  std::vector<const char*> names;
  for (const auto& language : languages_) names.push_back(language.c_str());
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_enabled(context_, TRUE);
  webkit_web_context_set_spell_checking_languages(context_, names.data());
}

namespace {

constexpr char kSpellingOfView[] = "webshell-spelling";

// What one view watches until checking has started, in any window. The view's data: a view that
// goes first takes its handlers and the watch with it.
struct Watch {
  std::shared_ptr<Spelling> spelling;
  Owned<GtkEventController> keys;  // also the view's, while it watches
  gulong pointer_handler = 0;
  bool stopping = false;

  void start_and_stop_watching(WebKitWebView* view) {
    spelling->start();
    if (std::exchange(stopping, true)) return;
    // Not from within the controller's own signal.
    g_idle_add_full(G_PRIORITY_DEFAULT, stop_watching, g_object_ref(view), g_object_unref);
  }

  // The view may have been disposed meanwhile, and with it its handlers and controllers.
  static gboolean stop_watching(gpointer view) {
    if (auto* watch = static_cast<Watch*>(g_object_get_data(G_OBJECT(view), kSpellingOfView))) {
      if (g_signal_handler_is_connected(view, watch->pointer_handler))
        g_signal_handler_disconnect(view, watch->pointer_handler);
      if (gtk_event_controller_get_widget(watch->keys.get()) == GTK_WIDGET(view))
        gtk_widget_remove_controller(GTK_WIDGET(view), watch->keys.get());
      g_object_set_data(G_OBJECT(view), kSpellingOfView, nullptr);
    }
    return G_SOURCE_REMOVE;
  }
};

gboolean on_key(GtkEventControllerKey* keys, guint, guint, GdkModifierType, gpointer watch) {
  auto* view = WEBKIT_WEB_VIEW(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(keys)));
  static_cast<Watch*>(watch)->start_and_stop_watching(view);
  return FALSE;  // the key goes on to the page, now checked
}

void on_pointer_over(WebKitWebView* view, WebKitHitTestResult* hit, guint, gpointer watch) {
  if (webkit_hit_test_result_context_is_editable(hit))
    static_cast<Watch*>(watch)->start_and_stop_watching(view);
}

}  // namespace

void start_spelling_before_typing(WebKitWebView* view, std::shared_ptr<Spelling> spelling) {
  if (spelling->started()) return;
  auto* watch = new Watch{.spelling = std::move(spelling), .keys = adopt(gtk_event_controller_key_new())};
  // Before the page takes the key.
  gtk_event_controller_set_propagation_phase(watch->keys.get(), GTK_PHASE_CAPTURE);
  g_signal_connect(watch->keys.get(), "key-pressed", G_CALLBACK(on_key), watch);
  gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(g_object_ref(watch->keys.get())));
  watch->pointer_handler = g_signal_connect(view, "mouse-target-changed", G_CALLBACK(on_pointer_over), watch);
  g_object_set_data_full(
      G_OBJECT(view), kSpellingOfView, watch, +[](gpointer data) { delete static_cast<Watch*>(data); });
}

}  // namespace webshell::gtk
