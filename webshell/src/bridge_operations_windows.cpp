// Operations that read windows, web views and screens, and toggle maximisation. Positions and sizes
// are physical pixels counted from the top left of the primary screen, on every platform.
#include <mutex>

#include "app_impl.h"
#include "bridge_host.h"

namespace webshell::detail {

namespace {

struct LabelArgs {
  std::optional<std::string> label;
};
void from_json(const Json& json, LabelArgs& args) { args.label = arg::optional_text(json, "label"); }

struct PointArgs {
  std::int64_t x, y;
};
// Either number failing gives the same message naming both, so the page learns the full
// requirement at once.
void from_json(const Json& json, PointArgs& args) {
  try {
    args.x = arg::number(json, "x");
    args.y = arg::number(json, "y");
  } catch (const ArgumentError&) {
    throw ArgumentError{"needs \"x\" and \"y\""};
  }
}

Json point_json(Point point) { return {{"x", point.x}, {"y", point.y}}; }
Json size_json(Size size) { return {{"width", size.width}, {"height", size.height}}; }

// No screen is answered with null, not an error; a point that lies on no monitor ends here.
Json screen_json(const std::optional<Screen>& screen) {
  if (!screen) return Json();
  return {{"name", screen->name},
          {"position", point_json(screen->position)},
          {"size", size_json(screen->size)},
          {"scale_factor", screen->scale}};
}

// An operation that reads the window the page names, or its own.
template <class Read>
void declare_reader(OperationTable& table, std::string name, Read read, std::string_view what = "window") {
  // `read` runs only after the window was found, so readers need no check of their own. They may
  // return Json or a Result, as both convert. `what` is a view kept by the stored handler, so it
  // must refer to text that outlives the table, such as a literal.
  declare<LabelArgs>(table, std::move(name),
                     [read, what](BridgeCall& call, const LabelArgs& args) -> Result<Json> {
                       auto window = window_arg(call, args.label, what);
                       if (!window) return std::unexpected(window.error());
                       return read(**window);
                     });
}

using WindowFlag = bool WindowState::*;

template <WindowFlag Flag>
Json flag(NativeWindow& window) {
  return window.state().*Flag;
}

Result<Json> position_of(const Placement& placement) {
  // A placement may come without a position. Answering 0, 0 would look like a real place, so the
  // page gets an error it can tell apart.
  if (!placement.position) return fail(ErrorKind::kUnsupported, "window positions are only known on X11");
  return point_json(*placement.position);
}

Json list_windows(BridgeCall& call) {
  Json labels = Json::array();
  auto& state = call.app.impl();
  // Held while the map is walked, so that windows opening or closing on another thread cannot
  // disturb the loop. The labels are copied, and the caller uses them after the lock is gone.
  std::lock_guard lock(state.windows_mutex);
  for (const auto& [label, window] : state.windows) labels.push_back(label);
  return labels;
}

// Falls back to the first screen when none is marked primary, and to nothing when the list is
// empty. The screen is returned by value because the caller's list is a temporary.
std::optional<Screen> primary_of(const std::vector<Screen>& screens) {
  for (const auto& screen : screens)
    if (screen.primary) return screen;
  return screens.empty() ? std::nullopt : std::optional(screens.front());
}

// The left and top edges belong to a screen, the right and bottom ones do not. A screen at x 0
// with width 1920 covers 0 to 1919, and 1920 falls to a neighbour starting there, so adjoining
// screens never both claim a point. Where screens overlap, the first in the list wins.
std::optional<Screen> screen_at(const std::vector<Screen>& screens, double x, double y) {
  for (const auto& screen : screens)
    if (x >= screen.position.x && x < screen.position.x + screen.size.width && y >= screen.position.y &&
        y < screen.position.y + screen.size.height)
      return screen;
  return std::nullopt;
}

}  // namespace

void add_window_operations(OperationTable& table) {
  declare<NoArgs>(table, "window.list",
                  [](BridgeCall& call, const NoArgs&) -> Result<Json> { return list_windows(call); });
  declare<NoArgs>(table, "webview.list", [](BridgeCall& call, const NoArgs&) -> Result<Json> {
    Json views = Json::array();
    // Each window is reported as having one web view under the same label, so the label fills both
    // fields.
    for (const auto& label : list_windows(call)) views.push_back({{"label", label}, {"window_label", label}});
    return views;
  });
  // Android activities and iOS scenes have no counterpart on a desktop.
  declare<NoArgs>(table, "window.activity_name",
                  [](BridgeCall&, const NoArgs&) { return unsupported("window.activity_name"); });
  declare<NoArgs>(table, "window.scene_identifier",
                  [](BridgeCall&, const NoArgs&) { return unsupported("window.scene_identifier"); });
  declare<NoArgs>(table, "webview.toggle_devtools", [](BridgeCall&, const NoArgs&) -> Result<Json> {
    return fail(ErrorKind::kUnsupported,
                "webview.toggle_devtools: this shell has no developer tools; nothing was toggled");
  });

  declare_reader(table, "window.title", [](NativeWindow& w) -> Result<Json> { return w.title(); });
  declare_reader(table, "window.theme", [](NativeWindow& w) -> Result<Json> { return w.theme(); });
  declare_reader(table, "window.scale_factor", [](NativeWindow& w) -> Result<Json> { return w.scale(); });
  // Inner readings come from the content rectangle and outer ones from the frame, here and in the
  // size readers below.
  declare_reader(table, "window.inner_position",
                 [](NativeWindow& w) { return position_of(w.content_rect()); });
  declare_reader(table, "window.outer_position", [](NativeWindow& w) { return position_of(w.frame()); });
  // Uses the size alone, so it answers even where the position is unknown and
  // window.inner_position fails.
  declare_reader(table, "window.inner_size",
                 [](NativeWindow& w) -> Result<Json> { return size_json(w.content_rect().size); });
  declare_reader(table, "window.outer_size",
                 [](NativeWindow& w) -> Result<Json> { return size_json(w.frame().size); });
  declare_reader(table, "window.current_monitor",
                 [](NativeWindow& w) -> Result<Json> { return screen_json(w.screen()); });
  // Needs no window, so the platform is asked directly and a label in the arguments is not read.
  declare<NoArgs>(table, "window.primary_monitor", [](BridgeCall& call, const NoArgs&) -> Result<Json> {
    return screen_json(primary_of(call.platform.screens()));
  });
  declare<NoArgs>(table, "window.available_monitors", [](BridgeCall& call, const NoArgs&) -> Result<Json> {
    Json list = Json::array();
    for (const auto& screen : call.platform.screens()) list.push_back(screen_json(screen));
    return list;
  });
  declare<PointArgs>(
      table, "window.monitor_from_point", [](BridgeCall& call, const PointArgs& at) -> Result<Json> {
        return screen_json(
            screen_at(call.platform.screens(), static_cast<double>(at.x), static_cast<double>(at.y)));
      });
  declare<NoArgs>(table, "window.cursor_position", [](BridgeCall& call, const NoArgs&) -> Result<Json> {
    auto at = call.platform.cursor();
    // The cursor's place can be unavailable; the platform's own error then goes to the page.
    if (!at) return std::unexpected(at.error());
    return point_json(*at);
  });

  declare_reader(table, "window.is_always_on_top", flag<&WindowState::always_on_top>);
  declare_reader(table, "window.is_closable", flag<&WindowState::closable>);
  declare_reader(table, "window.is_decorated", flag<&WindowState::decorated>);
  declare_reader(table, "window.is_enabled", flag<&WindowState::enabled>);
  declare_reader(table, "window.is_focused", flag<&WindowState::focused>);
  declare_reader(table, "window.is_fullscreen", flag<&WindowState::full_screen>);
  declare_reader(table, "window.is_maximizable", flag<&WindowState::maximizable>);
  declare_reader(table, "window.is_maximized", flag<&WindowState::maximised>);
  declare_reader(table, "window.is_minimizable", flag<&WindowState::minimizable>);
  declare_reader(table, "window.is_minimized", flag<&WindowState::minimised>);
  declare_reader(table, "window.is_resizable", flag<&WindowState::resizable>);
  // A minimised window is not on the screen: AppKit's isVisible says so, and X11 unmaps it.
  declare_reader(table, "window.is_visible", [](NativeWindow& w) -> Result<Json> {
    // Taken once, so both flags below describe the same moment.
    auto state = w.state();
    return state.visible && !state.minimised;
  });

  // Changes the window, yet goes through declare_reader because it needs the same lookup by label.
  // It answers null; a page that wants the outcome asks window.is_maximized.
  declare_reader(table, "window.toggle_maximize", [](NativeWindow& w) -> Result<Json> {
    w.toggle_maximize();
    return Json();
  });

  declare_reader(
      table, "webview.position",
      [](NativeWindow& w) -> Result<Json> {
        // An unknown position becomes a default Point here, where the window positions above
        // report an error instead.
        return point_json(w.web_view_rect().position.value_or(Point{}));
      },
      "web view");
  declare_reader(
      table, "webview.size",
      [](NativeWindow& w) -> Result<Json> { return size_json(w.web_view_rect().size); }, "web view");
}

}  // namespace webshell::detail
