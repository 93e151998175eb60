#pragma once
// Find in page: a small bar the shell draws over the top right of the web view (the page itself is
// untouched), searching with WebKit's find controller as the user types. Enter or Ctrl+G goes to
// the next match, Shift with either to the previous one, Escape closes the bar and gives the page
// the keyboard back. The Cocoa backend has no counterpart: the macOS menu offers no find. Main thread.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

#include "../platform.h"
#include "gtk_owned.h"

namespace webshell::gtk {

class FindBar {
 public:
  // Puts `content` (which shows `view`) under an overlay that takes its place in the window
  // (widget()). `translate` gives the bar's texts in the user's language.
  FindBar(GtkWidget* content, WebKitWebView* view, const detail::Translate& translate);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  GtkWidget* widget() const { return overlay_.get(); }
  // Shows the bar with its text selected and the keyboard in it, and finds that text again.
  void open();
  // The next or the previous match; a closed bar opens first.
  void next();
  void previous();
  // Hides the bar and the matches; the page gets the keyboard back.
  void close();

 private:
  void search();
  bool is_open() const { return gtk_widget_get_visible(bar_); }
  static void on_found(WebKitFindController*, guint matches, gpointer self);
  static void on_not_found(WebKitFindController*, gpointer self);

  Owned<GtkWidget> overlay_;  // kept until the bar goes, even once the window has let go of it
  WebKitWebView* view_;
  WebKitFindController* finder_;  // the view's own
  GtkWidget* bar_;
  GtkWidget* entry_;
  GtkWidget* status_;  // says when nothing matches
  std::string status_text_;
  Owned<GtkCssProvider> style_;
};

enum class FindStep { kOpen, kNext, kPrevious };
// The find bar of the window that shows `view`, if it has one (the window's menu actions).
void find_in_page(WebKitWebView* view, FindStep step);

}  // namespace webshell::gtk
