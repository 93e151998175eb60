#pragma once
// The shell's side of the page bridge on GTK: answers each web view's invocations, decided by the
// permission set from the view's window label and the calling frame's origin.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../page_resources.h"
#include "webshell/app.h"

namespace webshell::gtk {

class BridgeHost;

// One invocation that passed the permission set. Main thread.
struct Call {
  App& app;
  BridgeHost& host;
  WebKitWebView* view;       // the caller's web view
  const std::string& label;  // its window's label
  const nlohmann::json& args;
};

using Json = nlohmann::json;
using Operation = Result<Json> (*)(Call&);
using OperationTable = std::map<std::string, Operation, std::less<>>;

// Each group's operations, registered by name.
void add_general_operations(OperationTable& table);  // app, deeplink, event, opener, path, resources, tray
void add_image_operations(OperationTable& table);
void add_menu_operations(OperationTable& table);
void add_window_operations(OperationTable& table);  // window, webview

Result<Json> unsupported(std::string_view operation);

// Argument readers: a clear error when the page left one out or sent the wrong kind.
Result<std::string> text_arg(const Json& args, const char* key);
Result<std::uint32_t> rid_arg(const Json& args, const char* key = "rid");
Result<std::int64_t> number_arg(const Json& args, const char* key);

class BridgeHost {
 public:
  explicit BridgeHost(App& app);
  BridgeHost(const BridgeHost&) = delete;
  BridgeHost& operator=(const BridgeHost&) = delete;

  // Main thread. Answers the view's invocations as coming from the window labelled `label`.
  void attach(WebKitWebView* view, const std::string& label);

  PageResources& resources() { return resources_; }

  // Event listeners registered by pages; a page's listeners end when its view loads another page.
  std::uint64_t listen(const std::string& label, std::string event);
  bool unlisten(std::uint64_t id);
  // Delivers to every listener of `event` (only those in window `target`, when given).
  void emit(const std::string& event, const Json& payload, const std::string* target = nullptr);

 private:
  struct Listener {
    std::uint64_t id;
    std::string label;
    std::string event;
  };
  struct Attachment;

  static gboolean on_message(WebKitWebView* view, WebKitUserMessage* message, gpointer attachment);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer attachment);
  Result<Json> invoke(WebKitWebView* view, const std::string& label, std::string_view operation,
                      std::string_view args_text, std::string_view frame_uri);

  App& app_;
  OperationTable operations_;
  PageResources resources_;
  std::vector<Listener> listeners_;
  std::uint64_t next_listener_ = 1;
};

// The web view of the window labelled `label`, or null. Main thread.
WebKitWebView* web_view_of(App& app, const std::string& label);
GtkWindow* gtk_window_of(App& app, const std::string& label);

}  // namespace webshell::gtk
