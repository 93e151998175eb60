#pragma once
// The page bridge on GTK: carries each web view's invocations from the web-process extension to
// the shared bridge host, with the window label of the receiving view and the origin of the
// calling frame, and adds the operations that need GTK.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

#include "../bridge_host.h"

namespace webshell::gtk {

using detail::BridgeCall;
using detail::Json;
using detail::number_arg;
using detail::rid_arg;
using detail::text_arg;
using detail::unsupported;

class PageBridge {
 public:
  explicit PageBridge(App& app);
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // Main thread. Answers the view's invocations as coming from the window labelled `label`.
  void attach(WebKitWebView* view, const std::string& label);

 private:
  struct Attachment;
  static gboolean on_message(WebKitWebView* view, WebKitUserMessage* message, gpointer attachment);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer attachment);

  detail::BridgeHost host_;
};

// Each group's GTK operations.
void add_general_operations(detail::BridgeHost& host);  // app, opener, path, tray
void add_image_operations(detail::BridgeHost& host);
void add_menu_operations(detail::BridgeHost& host);
void add_window_operations(detail::BridgeHost& host);  // window, webview

// The web view and window of the window labelled `label`, or null. Main thread.
WebKitWebView* web_view_of(App& app, const std::string& label);
GtkWindow* gtk_window_of(App& app, const std::string& label);

}  // namespace webshell::gtk
