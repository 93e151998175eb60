/*
 * Lays a find bar over a page and drives WebKit's find controller from it. The constructor wires
 * the entry, the buttons and the controller's signals to one FindBar and stores its address on the
 * web view, where find_in_page() looks it up for the menu actions. search(), next() and previous()
 * only send a request; the answer arrives later through on_found() or on_not_found(), which set
 * how the entry and the label look. Whether the bar is open is not stored apart: it is the bar
 * widget's visibility. The view has to outlive the FindBar, whose destructor still uses it.
 */
#include "gtk_find.h"

#include <string>

namespace webshell::gtk {

namespace {

// Holds a plain pointer without a destroy function: the view never owns the bar, so the destructor
// has to clear it.
constexpr char kFindBarOfView[] = "webshell-find-bar";

// A card in the window's own colours, as the desktop draws popovers, whatever the page shows beneath.
constexpr char kStyle[] =
    ".webshell-find { background-color: @theme_bg_color; border-radius: 8px; padding: 6px;"
    " box-shadow: 0 1px 4px rgba(0, 0, 0, 0.3); }"
    ".webshell-find entry { min-width: 220px; }";

// With wrap-around, stepping past the last match goes on from the first, so a failed search means
// the text is nowhere on the page.
constexpr auto kOptions =
    static_cast<WebKitFindOptions>(WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND);

GtkWidget* icon_button(const char* icon, const std::string& name) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon);
  gtk_widget_set_tooltip_text(button, name.c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
  // A click leaves the keyboard in the entry, so typing and Enter go on working after it.
  gtk_widget_set_focus_on_click(button, FALSE);
  return button;
}

// Makes a member function into a C callback. The method is a template argument because the one
// user data pointer is already taken by the bar. Fits only signals that pass nothing beyond the
// widget and that pointer.
template <void (FindBar::*Step)()>
void run(GtkWidget*, gpointer self) {
  (static_cast<FindBar*>(self)->*Step)();
}

}  // namespace

// The new overlay's floating reference is sunk, so overlay_ holds a real one; the bar and its
// children are plain pointers, kept alive by their parents once added. The role is given at
// construction because GTK does not let it change once set.
FindBar::FindBar(GtkWidget* content, WebKitWebView* view, const detail::Translate& translate)
    : overlay_(GTK_WIDGET(g_object_ref_sink(gtk_overlay_new()))),
      view_(view),
      finder_(webkit_web_view_get_find_controller(view)),
      bar_(GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "orientation", GTK_ORIENTATION_HORIZONTAL, "spacing", 4,
                                   "accessible-role", GTK_ACCESSIBLE_ROLE_SEARCH, nullptr))),
      entry_(gtk_search_entry_new()),
      status_(gtk_label_new(nullptr)),
      style_(gtk_css_provider_new()) {
  gtk_overlay_set_child(GTK_OVERLAY(overlay_.get()), content);
  gtk_css_provider_load_from_data(style_.get(), kStyle, -1);
  // The style applies to the whole display, not just this bar, so its selectors start from the
  // bar's own class and the destructor takes it off again.
  gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(style_.get()),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  std::string title = translate("Find in Page");
  gtk_accessible_update_property(GTK_ACCESSIBLE(bar_), GTK_ACCESSIBLE_PROPERTY_LABEL, title.c_str(), -1);
  g_object_set(entry_, "placeholder-text", title.c_str(), nullptr);
  gtk_accessible_update_property(GTK_ACCESSIBLE(entry_), GTK_ACCESSIBLE_PROPERTY_LABEL, title.c_str(), -1);
  gtk_widget_add_css_class(bar_, "webshell-find");
  gtk_widget_set_halign(bar_, GTK_ALIGN_END);
  gtk_widget_set_valign(bar_, GTK_ALIGN_START);
  gtk_widget_set_margin_top(bar_, 8);
  gtk_widget_set_margin_end(bar_, 16);
  gtk_widget_add_css_class(status_, "dim-label");
  gtk_widget_set_visible(status_, FALSE);
  // Translated now and kept, since `translate` is not stored and on_not_found() needs the text
  // later.
  status_text_ = translate("No matches");

  GtkWidget* previous_button = icon_button("go-up-symbolic", translate("Previous Match"));
  GtkWidget* next_button = icon_button("go-down-symbolic", translate("Next Match"));
  GtkWidget* close_button = icon_button("window-close-symbolic", translate("Close"));
  gtk_widget_add_css_class(close_button, "flat");
  for (GtkWidget* child : {entry_, status_, previous_button, next_button, close_button})
    gtk_box_append(GTK_BOX(bar_), child);
  g_signal_connect(previous_button, "clicked", G_CALLBACK(run<&FindBar::previous>), this);
  g_signal_connect(next_button, "clicked", G_CALLBACK(run<&FindBar::next>), this);
  g_signal_connect(close_button, "clicked", G_CALLBACK(run<&FindBar::close>), this);

  // Typing searches; Enter and Ctrl+G go on, Shift with either goes back, Escape closes (the
  // search entry's own keys, but Shift+Enter).
  g_signal_connect_swapped(entry_, "search-changed", G_CALLBACK(+[](FindBar* self) { self->search(); }),
                           this);
  g_signal_connect(entry_, "activate", G_CALLBACK(run<&FindBar::next>), this);
  g_signal_connect(entry_, "next-match", G_CALLBACK(run<&FindBar::next>), this);
  g_signal_connect(entry_, "previous-match", G_CALLBACK(run<&FindBar::previous>), this);
  g_signal_connect(entry_, "stop-search", G_CALLBACK(run<&FindBar::close>), this);
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Return, GDK_SHIFT_MASK),
                       gtk_callback_action_new(
                           +[](GtkWidget*, GVariant*, gpointer self) -> gboolean {
                             static_cast<FindBar*>(self)->previous();
                             // TRUE marks the key as handled, so it goes no further.
                             return TRUE;
                           },
                           this, nullptr)));
  gtk_widget_add_controller(entry_, keys);

  g_signal_connect(finder_, "found-text", G_CALLBACK(on_found), this);
  g_signal_connect(finder_, "failed-to-find-text", G_CALLBACK(on_not_found), this);
  gtk_widget_set_visible(bar_, FALSE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_.get()), bar_);
  g_object_set_data(G_OBJECT(view_), kFindBarOfView, this);
}

FindBar::~FindBar() {
  g_object_set_data(G_OBJECT(view_), kFindBarOfView, nullptr);
  // The controller belongs to the view and can go on emitting after the bar is gone; its handlers
  // would then use a dead pointer.
  g_signal_handlers_disconnect_by_data(finder_, this);
  g_signal_handlers_disconnect_by_data(entry_, this);
  gtk_style_context_remove_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(style_.get()));
}

// The bar is shown first because a hidden widget cannot take the focus. The search is run again
// because close() ended the last one, though the entry kept its text.
void FindBar::open() {
  gtk_widget_set_visible(bar_, TRUE);
  gtk_widget_grab_focus(entry_);
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
  search();
}

void FindBar::next() {
  // Opening already searches, so this call does not also step: the first one on a closed bar shows
  // a match, the second moves on.
  if (!is_open()) return open();
  webkit_find_controller_search_next(finder_);
}

void FindBar::previous() {
  if (!is_open()) return open();
  webkit_find_controller_search_previous(finder_);
}

void FindBar::close() {
  webkit_find_controller_search_finish(finder_);
  gtk_widget_set_visible(bar_, FALSE);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void FindBar::search() {
  const char* text = gtk_editable_get_text(GTK_EDITABLE(entry_));
  if (!text || !*text) {
    webkit_find_controller_search_finish(finder_);
    // Ending a search brings no answer from the controller, so the found handler is called
    // directly to clear a "No matches" left by the previous text.
    on_found(finder_, 0, this);
    return;
  }
  // G_MAXUINT puts no practical limit on the number of matches.
  webkit_find_controller_search(finder_, text, kOptions, G_MAXUINT);
}

// The match count is ignored, which is why search() can pass 0 for an empty entry.
void FindBar::on_found(WebKitFindController*, guint, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  gtk_widget_remove_css_class(self->entry_, "error");
  gtk_widget_set_visible(self->status_, FALSE);
}

void FindBar::on_not_found(WebKitFindController*, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  gtk_widget_add_css_class(self->entry_, "error");
  gtk_label_set_text(GTK_LABEL(self->status_), self->status_text_.c_str());
  gtk_widget_set_visible(self->status_, TRUE);
}

void find_in_page(WebKitWebView* view, FindStep step) {
  auto* bar = static_cast<FindBar*>(g_object_get_data(G_OBJECT(view), kFindBarOfView));
  // Null when the view never had a bar or its bar has been destroyed; the command then does
  // nothing.
  if (!bar) return;
  switch (step) {
    case FindStep::kOpen:
      return bar->open();
    case FindStep::kNext:
      return bar->next();
    case FindStep::kPrevious:
      return bar->previous();
  }
}

}  // namespace webshell::gtk
