#pragma once
// The shell's side of the page bridge, the same on every platform: decides each call by the
// permission set, decodes its arguments into the operation's own type, carries it out on the
// platform's primitives, and keeps what pages create (resource handles, event listeners). A backend
// only carries calls in and replies out.
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "page_resources.h"
#include "platform.h"
#include "webshell/app.h"

namespace webshell::detail {

using Json = nlohmann::json;
// Answers a call, now or later; exactly once. Main thread.
using Reply = std::function<void(Result<Json>)>;

class BridgeHost;

// Who made a call, as the backend's web view reports it; nothing of it comes from the page.
struct Caller {
  std::string label;                           // the window of the web view that received it
  std::string frame_url;                       // the calling frame's URL
  std::optional<std::string> security_origin;  // the frame's origin, where the platform reports one
  bool main_frame = false;
};

// One invocation that passed the permission set. Main thread; gone once the handler returns, so
// an operation that answers later copies what it needs.
struct BridgeCall {
  App& app;
  BridgeHost& host;
  Platform& platform;
  const std::string& label;  // the calling web view's window
};

// Thrown by the argument decoders (from_json) and turned into an error of kind kBadArgument.
struct ArgumentError {
  std::string message;
};

using OperationRun = std::function<void(BridgeCall&, const Json& args, Reply)>;
using OperationTable = std::map<std::string, OperationRun, std::less<>>;

struct NoArgs {};
inline void from_json(const Json&, NoArgs&) {}

// One operation: its name, its argument type (decoded with that type's from_json) and its handler,
// either `Result<Json>(BridgeCall&, const Args&)` or `void(BridgeCall&, const Args&, Reply)`.
template <class Args, class Handler>
void declare(OperationTable& table, std::string name, Handler handler) {
  table[std::move(name)] = [handler](BridgeCall& call, const Json& json, Reply reply) {
    auto args = json.get<Args>();
    if constexpr (std::is_invocable_v<Handler, BridgeCall&, const Args&, Reply>)
      handler(call, args, std::move(reply));
    else
      reply(Result<Json>(handler(call, args)));
  };
}

class BridgeHost {
 public:
  // Runs `script` in the page of the web view labelled `label`, in the world the bridge lives in.
  using RunScript = std::function<void(const std::string& label, const std::string& script)>;

  // Without `run_script`, scripts go to the windows' own web views.
  explicit BridgeHost(App& app, RunScript run_script = nullptr);
  BridgeHost(const BridgeHost&) = delete;
  BridgeHost& operator=(const BridgeHost&) = delete;

  std::vector<std::string> operation_names() const;

  // Decides one call, then carries it out; `reply` runs once, now or later. Never throws: a
  // refusal, a failure or an exception becomes the error. The caller, the operation and the
  // window are judged before the arguments are even parsed.
  void invoke(const Caller& caller, std::string_view operation, std::string_view args_text, Reply reply);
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

  // The page menu last made the menu bar, and the roles given to its menus; kept so that a role
  // given later reaches the bar as it was shown.
  struct MenuBarState {
    std::optional<MenuSnapshot> shown;
    std::string shown_in;  // the window it was set for
    std::optional<std::uint32_t> windows, help;
  };
  MenuBarState& menu_bar() { return menu_bar_; }

 private:
  struct Listener {
    std::uint64_t id;
    std::string label;
    std::string event;
  };

  Result<> check_main_frame(const Caller& caller, std::string_view operation, const std::string& origin);

  App& app_;
  RunScript run_script_;
  OperationTable operations_;
  PageResources resources_;
  std::vector<Listener> listeners_;
  std::uint64_t next_listener_ = 1;
  MenuBarState menu_bar_;
};

// The application's bridge host; null when it configured no page bridge.
BridgeHost* bridge_of(App& app);

Result<Json> unsupported(std::string_view operation);

// Argument readers for from_json: each throws ArgumentError when the page left the argument out or
// sent the wrong kind.
namespace arg {
bool has(const Json& args, const char* key);
std::string text(const Json& args, const char* key);
std::vector<std::string> texts(const Json& args, const char* key);
std::uint32_t rid(const Json& args, const char* key = "rid");
std::int64_t number(const Json& args, const char* key);
std::vector<std::uint8_t> bytes(const Json& args, const char* key);
// A key that may be left out: nothing then.
std::optional<std::string> optional_text(const Json& args, const char* key);
// A number that may be left out or sent as something else: nothing then, and no error.
std::optional<std::int64_t> number_if_given(const Json& args, const char* key);
}  // namespace arg

// The window an operation is about: `label` when the page gave one, else the caller's own.
Result<NativeWindow*> window_arg(BridgeCall& call, const std::optional<std::string>& label,
                                 std::string_view what = "window");

// A page menu item's accelerator, "<Shift><Primary>z" and the like, read as a shortcut: any of
// <Primary>, <Control>, <Shift>, <Alt>, <Meta>, <Super> (case-insensitive), then one letter or
// digit. <Primary> is the platform's main modifier: Command where `primary_is_command`, else
// Control; <Meta> and <Super> are Command. Nothing for text of any other shape.
std::optional<Shortcut> accelerator_shortcut(std::string_view accelerator, bool primary_is_command);

// Premultiplied RGBA to straight alpha, in place: some decoders give only premultiplied pixels,
// and pages always receive straight alpha.
void unpremultiply(std::vector<std::uint8_t>& rgba);

// The operations, by group; the host registers them all.
void add_app_operations(OperationTable& table);  // app, deeplink, event, opener, path, resources, tray
void add_image_operations(OperationTable& table);
void add_menu_operations(OperationTable& table);
void add_window_operations(OperationTable& table);  // window, webview

}  // namespace webshell::detail
