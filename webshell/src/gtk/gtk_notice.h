#pragma once
// A small notice over the web view: a line of text and one button, drawn by GTK on top of the page
// (the page itself is untouched). Main thread.
#include <gtk/gtk.h>

#include <functional>

#include "gtk_owned.h"
#include "webshell/window.h"

namespace webshell::gtk {

class NoticeOverlay {
 public:
  // Puts `content` under an overlay; the overlay takes its place in the window (widget()).
  explicit NoticeOverlay(GtkWidget* content);
  ~NoticeOverlay();
  NoticeOverlay(const NoticeOverlay&) = delete;
  NoticeOverlay& operator=(const NoticeOverlay&) = delete;

  GtkWidget* widget() const { return overlay_.get(); }
  void show(const Notice& notice, std::function<void()> chosen);
  void hide();

 private:
  static void on_clicked(GtkButton*, gpointer self);

  Owned<GtkWidget> overlay_;  // kept until the notice goes, even once the window has let go of it
  GtkWidget* box_;
  GtkWidget* label_;
  GtkWidget* button_;
  Owned<GtkCssProvider> style_;
  std::function<void()> chosen_;
};

}  // namespace webshell::gtk
