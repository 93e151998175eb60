#pragma once
// What a page asks of its window, drawn by GTK from the portable decisions (script_dialogs.h,
// file_picker.h, context_menu.h): a script dialog as a dialog window of the application's, modal to
// the window and a dialog to assistive technology (WebKitGTK's own is drawn inside the page, titled
// with the top-level page's address whichever frame asks); the file picker through GTK's native
// chooser, which is the desktop's portal where GTK uses one; the context menu with only what works
// here. Main thread.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "../file_picker.h"
#include "../script_dialogs.h"
#include "gtk_owned.h"
#include "webshell/page_requests.h"

namespace webshell::gtk {

class ScriptDialogWindow;
class FileChooser;

class PageRequests {
 public:
  // `window` holds `view` and outlives this; `own_name` names the shell's own pages in dialogs.
  PageRequests(GtkWindow* window, WebKitWebView* view, const PageRequestTexts& texts, std::string own_name);
  // A dialog or picker still open goes, and the page is told it was dismissed.
  ~PageRequests();
  PageRequests(const PageRequests&) = delete;
  PageRequests& operator=(const PageRequests&) = delete;

 private:
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  static gboolean on_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self);
  static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                  gpointer self);
  static gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  void show_dialog(WebKitScriptDialog* dialog, const detail::DialogPlan& plan, detail::DialogAsker asker);
  void close_dialog(const detail::DialogAnswer& answer, bool stop);
  void close_picker();

  GtkWindow* window_;
  Owned<WebKitWebView> view_;  // kept until what it asked for is answered
  PageRequestTexts texts_;
  detail::ScriptDialogs dialogs_;
  detail::FilePickers pickers_;
  Owned<GtkEventController> input_;  // the user's input in the view
  // Who asks for the next dialog, as the web process named it just before.
  std::optional<detail::DialogAsker> next_asker_;
  // The dialog on screen: the engine's request, what it is, who asked.
  WebKitScriptDialog* current_ = nullptr;
  detail::DialogKind current_kind_ = detail::DialogKind::kAlert;
  detail::DialogAsker current_asker_;
  std::unique_ptr<ScriptDialogWindow> dialog_;
  std::unique_ptr<FileChooser> picker_;
};

}  // namespace webshell::gtk
