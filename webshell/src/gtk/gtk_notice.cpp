#include "gtk_notice.h"

#include <utility>

namespace webshell::gtk {

namespace {

// Dark and rounded, as the desktop's on-screen displays are, whatever the page shows beneath.
constexpr char kStyle[] =
    ".webshell-notice { background-color: rgba(28, 28, 30, 0.92); color: white; border-radius: 10px;"
    " padding: 8px 8px 8px 16px; }"
    ".webshell-notice button { color: white; background: rgba(255, 255, 255, 0.16); border: none;"
    " box-shadow: none; text-shadow: none; padding: 4px 12px; }"
    ".webshell-notice button:hover { background: rgba(255, 255, 255, 0.26); }"
    ".webshell-notice button:active { background: rgba(255, 255, 255, 0.34); }"
    ".webshell-notice button.webshell-notice-close { background: none; padding: 4px; }"
    ".webshell-notice button.webshell-notice-close:hover { background: rgba(255, 255, 255, 0.16); }";

}  // namespace

// The overlay is a plain group, as the window's box is: with GTK's default role a screen reader
// hears its class name ("GtkOverlay").
NoticeOverlay::NoticeOverlay(GtkWidget* content)
    : overlay_(GTK_WIDGET(g_object_ref_sink(
          g_object_new(GTK_TYPE_OVERLAY, "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr)))),
      // An alert: screen readers say it as it appears.
      box_(GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "orientation", GTK_ORIENTATION_HORIZONTAL, "spacing", 16,
                                   "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT, nullptr))),
      label_(gtk_label_new(nullptr)),
      button_(gtk_button_new()),
      close_(gtk_button_new_from_icon_name("window-close-symbolic")),
      style_(gtk_css_provider_new()) {
  gtk_overlay_set_child(GTK_OVERLAY(overlay_.get()), content);
  gtk_css_provider_load_from_data(style_.get(), kStyle, -1);
  gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(style_.get()),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_widget_add_css_class(box_, "webshell-notice");
  gtk_widget_set_halign(box_, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box_, GTK_ALIGN_START);
  gtk_widget_set_margin_top(box_, 16);
  gtk_widget_set_valign(label_, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(box_), label_);
  gtk_box_append(GTK_BOX(box_), button_);
  gtk_box_append(GTK_BOX(box_), close_);
  gtk_widget_add_css_class(close_, "webshell-notice-close");
  gtk_accessible_update_relation(GTK_ACCESSIBLE(box_), GTK_ACCESSIBLE_RELATION_LABELLED_BY, label_, nullptr,
                                 -1);
  g_signal_connect(button_, "clicked", G_CALLBACK(on_action), this);
  g_signal_connect(close_, "clicked", G_CALLBACK(on_close), this);
  gtk_widget_set_visible(box_, FALSE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_.get()), box_);
}

NoticeOverlay::~NoticeOverlay() {
  g_signal_handlers_disconnect_by_data(button_, this);
  g_signal_handlers_disconnect_by_data(close_, this);
  gtk_style_context_remove_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(style_.get()));
}

void NoticeOverlay::show(const Notice& notice, std::function<void(detail::NoticeAnswer)> answered) {
  answered_ = std::move(answered);
  gtk_label_set_text(GTK_LABEL(label_), notice.text.c_str());
  gtk_button_set_label(GTK_BUTTON(button_), notice.action.c_str());
  gtk_widget_set_visible(button_, !notice.action.empty());
  gtk_widget_set_visible(close_, !notice.close.empty());
  gtk_widget_set_tooltip_text(close_, notice.close.c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(close_), GTK_ACCESSIBLE_PROPERTY_LABEL, notice.close.c_str(),
                                 -1);
  // Shown anew, so that assistive technology announces the new text.
  gtk_widget_set_visible(box_, FALSE);
  gtk_widget_set_visible(box_, TRUE);
}

void NoticeOverlay::hide() {
  gtk_widget_set_visible(box_, FALSE);
  answered_ = nullptr;
}

void NoticeOverlay::answer(detail::NoticeAnswer answer) {
  // The answer may show another notice, so it runs from a copy.
  if (auto answered = answered_) answered(answer);
}

void NoticeOverlay::on_action(GtkButton*, gpointer self) {
  static_cast<NoticeOverlay*>(self)->answer(detail::NoticeAnswer::kAction);
}

void NoticeOverlay::on_close(GtkButton*, gpointer self) {
  static_cast<NoticeOverlay*>(self)->answer(detail::NoticeAnswer::kClosed);
}

}  // namespace webshell::gtk
