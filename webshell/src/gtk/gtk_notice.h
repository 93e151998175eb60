#pragma once
// A small notice over the web view: a line of text and one button, drawn by GTK on top of the page
// (the page itself is untouched). Main thread.
#include <gtk/gtk.h>

#include <functional>

#include "../platform.h"
#include "gtk_owned.h"

namespace webshell::gtk {

class NoticeOverlay {
 public:
  // Puts `content` under an overlay; the overlay takes its place in the window (widget()).
  explicit NoticeOverlay(GtkWidget* content);
  ~NoticeOverlay();
  NoticeOverlay(const NoticeOverlay&) = delete;
  NoticeOverlay& operator=(const NoticeOverlay&) = delete;

  GtkWidget* widget() const { return overlay_.get(); }
  void show(const Notice& notice, std::function<void(detail::NoticeAnswer)> answered);
  void hide();

 private:
  static void on_action(GtkButton*, gpointer self);
  static void on_close(GtkButton*, gpointer self);
  void answer(detail::NoticeAnswer answer);

  Owned<GtkWidget> overlay_;  // kept until the notice goes, even once the window has let go of it
  GtkWidget* box_;
  GtkWidget* label_;
  GtkWidget* button_;
  GtkWidget* close_;
  Owned<GtkCssProvider> style_;
  std::function<void(detail::NoticeAnswer)> answered_;
};

}  // namespace webshell::gtk
