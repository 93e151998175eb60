#pragma once
// The shell's side of the page bridge, shared by every backend: decides each call by the
// permission set, carries it out through the operation table, and keeps what pages create
// (resource handles, event listeners). A backend only carries calls in, runs event scripts in
// its web views and adds the operations that need its platform.
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page_resources.h"
#include "webshell/app.h"
#include "webshell/menu.h"

namespace webshell::detail {

using Json = nlohmann::json;

class BridgeHost;

// One invocation that passed the permission set. Main thread.
struct BridgeCall {
  App& app;
  BridgeHost& host;
  const std::string& label;  // the calling web view's window
  const Json& args;
};

using BridgeOperation = Result<Json> (*)(BridgeCall&);
using BridgeOperations = std::map<std::string, BridgeOperation, std::less<>>;

class BridgeHost {
 public:
  // Runs `script` in the page of the web view labelled `label`, in the world the bridge lives in.
  using RunScript = std::function<void(const std::string& label, const std::string& script)>;

  // Starts with the operations every platform carries out alike.
  BridgeHost(App& app, RunScript run_script);
  BridgeHost(const BridgeHost&) = delete;
  BridgeHost& operator=(const BridgeHost&) = delete;

  // The backend's own operations; a name given twice keeps the later one.
  void add(std::string name, BridgeOperation operation) { operations_[std::move(name)] = operation; }
  std::vector<std::string> operation_names() const;

  // Decides one call from the window `label` whose calling frame has `origin`, then carries it
  // out. Never throws: a failure, a refusal or an exception becomes the error.
  Result<Json> invoke(const std::string& label, std::string_view origin, std::string_view operation,
                      std::string_view args_text);
  // What goes back to the page: JSON text, with invalid UTF-8 replaced.
  static std::string reply_text(const Json& value);

  PageResources& resources() { return resources_; }

  // Event listeners registered by pages; a page's listeners end when its view commits another page.
  std::uint64_t listen(const std::string& label, std::string event);
  bool unlisten(std::uint64_t id);
  void page_changed(const std::string& label);
  // Delivers to every listener of `event` (only those in window `target`, when given).
  void emit(const std::string& event, const Json& payload, const std::string* target = nullptr);

  // A page-built menu item was chosen: a check item flips, and pages hear event "menu".
  // Returns the item's checked state afterwards.
  bool menu_item_chosen(std::uint32_t rid);

 private:
  struct Listener {
    std::uint64_t id;
    std::string label;
    std::string event;
  };

  App& app_;
  RunScript run_script_;
  BridgeOperations operations_;
  PageResources resources_;
  std::vector<Listener> listeners_;
  std::uint64_t next_listener_ = 1;
};

Result<Json> unsupported(std::string_view operation);

// Argument readers: a clear error when the page left one out or sent the wrong kind.
Result<std::string> text_arg(const Json& args, const char* key);
Result<std::vector<std::string>> texts_arg(const Json& args, const char* key);
Result<std::uint32_t> rid_arg(const Json& args, const char* key = "rid");
Result<std::int64_t> number_arg(const Json& args, const char* key);
Result<std::vector<std::uint8_t>> bytes_arg(const Json& args, const char* key);
Result<MenuNode*> menu_container_arg(BridgeCall& call);
// The window or web view an operation is about: args["label"] when given, else the caller's own.
Result<std::string> target_label(const BridgeCall& call);

// A page menu item's accelerator, "<Shift><Primary>z" and the like, read as a shortcut: any of
// <Primary>, <Control>, <Shift>, <Alt>, <Meta>, <Super> (case-insensitive), then one letter or
// digit. <Primary> is the platform's main modifier: Command where `primary_is_command`, else
// Control; <Meta> and <Super> are Command. Nothing for text of any other shape.
std::optional<Shortcut> accelerator_shortcut(std::string_view accelerator, bool primary_is_command);

// Premultiplied RGBA to straight alpha, in place: some decoders give only premultiplied pixels,
// and pages always receive straight alpha.
void unpremultiply(std::vector<std::uint8_t>& rgba);

// The operations every platform carries out alike, by group. Registered by the host itself.
void add_shared_app_operations(BridgeOperations& table);    // app, deeplink, event, opener, path, resources
void add_shared_image_operations(BridgeOperations& table);  // all but decoding
void add_shared_menu_operations(BridgeOperations& table);   // the tree; not showing it
void add_shared_window_operations(BridgeOperations& table);

}  // namespace webshell::detail
