// Bridge operations that every platform carries out alike: application information, deep links,
// events, the opener, path text, resource handles, images pages build themselves, and the lists
// of windows and web views.
#include <unistd.h>

#include <climits>

#include "app_impl.h"
#include "bridge_host.h"
#include "path_text.h"
#include "webshell/deep_link_intake.h"
#include "webshell/opener.h"

namespace webshell::detail {

namespace {

// The version of this window-shell layer, as pages see it.
constexpr std::string_view kShellVersion = "0.1.0";

// The prefix keeps application events apart from those pages name freely: app.listen with "theme"
// listens for "app:theme", event.listen for plain "theme".
Result<Json> listen(BridgeCall& call, const std::string& prefix) {
  auto event = text_arg(call.args, "event");
  if (!event) return std::unexpected(event.error());
  // Tested before the prefix is added; "app:" alone would no longer be empty.
  if (event->empty()) return fail("an event needs a name");
  return call.host.listen(call.label, prefix + *event);
}

// Serves both app.unlisten and event.unlisten, because both kinds of listener get their id from
// the same host call.
Result<Json> unlisten(BridgeCall& call) {
  auto id = number_arg(call.args, "id");
  if (!id) return std::unexpected(id.error());
  return call.host.unlisten(static_cast<std::uint64_t>(*id));
}

Result<Json> emit(BridgeCall& call, bool to_one_window) {
  auto event = text_arg(call.args, "event");
  if (!event) return std::unexpected(event.error());
  // A missing payload is sent as null. The event name goes out as the page wrote it, without the
  // prefix that app.listen adds.
  Json payload = call.args.value("payload", Json());
  if (!to_one_window) {
    call.host.emit(*event, payload);
    return Json();
  }
  auto target = text_arg(call.args, "target");
  if (!target) return std::unexpected(target.error());
  // The target is handed over as a pointer to a local, valid only until this function returns.
  call.host.emit(*event, payload, &*target);
  return Json();
}

Result<Json> open_url(BridgeCall& call) {
  auto url = text_arg(call.args, "url");
  if (!url) return std::unexpected(url.error());
  // An application may be set up without an opener, so its absence is an ordinary error for the
  // page.
  auto* opener = call.app.facility<Opener>();
  if (!opener) return fail("this application has no opener");
  if (auto opened = opener->open(*url); !opened) return std::unexpected(opened.error());
  return Json();
}

Result<Json> latest_deep_link(BridgeCall& call) {
  auto* intake = call.app.facility<DeepLinkIntake>();
  // Parsing is told not to throw: malformed text gives a discarded value, which is not an array.
  // That case, a missing intake and an empty list all end as null below, so a page gets either a
  // list with at least one entry or null.
  auto urls = intake ? Json::parse(intake->latest(), nullptr, false) : Json::array();
  return urls.is_array() && !urls.empty() ? urls : Json();
}

// Asked at each call, as the process may change its folder. When getcwd fails, for instance
// because the folder was deleted, "/" still gives path.resolve an absolute base.
std::string current_folder() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? buffer : "/";
}

// path.* operations taking one "path", or a "paths" list.
template <auto Apply>
Result<Json> on_path(BridgeCall& call) {
  auto path = text_arg(call.args, "path");
  if (!path) return std::unexpected(path.error());
  return Apply(*path);
}

// Apply is a lambda without captures passed as a template argument, so each use becomes its own
// plain function, ready to be stored in the table. The argument check is thus written once and
// Apply sees only a valid list.
template <auto Apply>
Result<Json> on_paths(BridgeCall& call) {
  auto paths = texts_arg(call.args, "paths");
  if (!paths) return std::unexpected(paths.error());
  return Apply(*paths);
}

Result<Json> basename(BridgeCall& call) {
  auto path = text_arg(call.args, "path");
  if (!path) return std::unexpected(path.error());
  // Presence is asked first, because a failure of text_arg would not tell a missing "ext" from a
  // wrong one. Missing is fine; present but unreadable is an error.
  if (!call.args.contains("ext")) return path_text::basename(*path);
  auto suffix = text_arg(call.args, "ext");
  if (!suffix) return std::unexpected(suffix.error());
  return path_text::basename(*path, *suffix);
}

// Works on handles of every kind, images and menus alike, as they share one table. Menus that
// still refer to a closed handle are not updated; they skip it when they are read or shown.
Result<Json> close_resource(BridgeCall& call) {
  auto rid = rid_arg(call.args);
  if (!rid) return std::unexpected(rid.error());
  if (!call.host.resources().close(*rid)) return fail("no resource " + std::to_string(*rid));
  return Json();
}

// The member pointer picks the field, so name, version and identifier share this one function.
Json identity_field(BridgeCall& call, std::string Identity::*field) {
  return call.app.context().identity.*field;
}

// --- Images

Result<Json> new_rgba(BridgeCall& call) {
  auto rgba = bytes_arg(call.args, "rgba");
  auto width = number_arg(call.args, "width");
  auto height = number_arg(call.args, "height");
  if (!rgba) return std::unexpected(rgba.error());
  if (!width || !height) return fail("needs \"width\" and \"height\"");
  // Has to come before the multiplication below, which huge sides could overflow, and before the
  // casts to int.
  if (*width <= 0 || *height <= 0 || *width > Image::kLargestSide || *height > Image::kLargestSide)
    return fail("the size is out of range");
  // Four bytes for each pixel: an image of 2 by 3 needs exactly 24. Longer data is refused as well
  // as shorter, so readers of the image can rely on its size matching its sides.
  if (rgba->size() != static_cast<std::size_t>(*width * *height * 4))
    return fail("\"rgba\" must hold width × height × 4 bytes");
  // The bytes are moved into the table, and the answer is the new handle.
  return call.host.resources().add(
      Image{static_cast<int>(*width), static_cast<int>(*height), std::move(*rgba)});
}

// Shared by the operations that read an image. The pointer leads to the stored image, so the
// pixels are not copied just to look at the size.
Result<Image*> image_arg(BridgeCall& call) {
  auto rid = rid_arg(call.args);
  if (!rid) return std::unexpected(rid.error());
  auto* image = call.host.resources().find<Image>(*rid);
  if (!image) return fail("no image " + std::to_string(*rid));
  return image;
}

// --- Windows

Result<Json> list_windows(BridgeCall& call) {
  Json labels = Json::array();
  auto& state = call.app.impl();
  // Guards the map while it is walked; only copied labels leave this function.
  std::lock_guard lock(state.windows_mutex);
  for (const auto& [label, window] : state.windows) labels.push_back(label);
  return labels;
}

Result<Json> list_web_views(BridgeCall& call) {
  auto labels = list_windows(call);
  Json views = Json::array();
  // Dereferenced without a test because list_windows has no failing path. If it gains one, this
  // needs a check.
  for (const auto& label : *labels) views.push_back({{"label", label}, {"window_label", label}});
  return views;
}

// No backend keeps a status icon yet; one that does adds its own operations over these.
constexpr const char* kTrayOperations[] = {
    "tray.new",
    "tray.get_by_id",
    "tray.remove_by_id",
    "tray.set_icon",
    "tray.set_icon_as_template",
    "tray.set_icon_with_template",
    "tray.set_menu",
    "tray.set_show_menu_on_left_click",
    "tray.set_temp_dir_path",
    "tray.set_title",
    "tray.set_tooltip",
    "tray.set_visible",
};

}  // namespace

// Each assignment replaces an earlier entry of the same name, so a platform that wants its own
// version of an operation must register it after this function has run.
void add_shared_app_operations(BridgeOperations& table) {
  table["app.name"] = [](BridgeCall& c) -> Result<Json> { return identity_field(c, &Identity::name); };
  table["app.version"] = [](BridgeCall& c) -> Result<Json> { return identity_field(c, &Identity::version); };
  table["app.identifier"] = [](BridgeCall& c) -> Result<Json> {
    return identity_field(c, &Identity::identifier);
  };
  // Copied into a string because the constant is only a view.
  table["app.shell_version"] = [](BridgeCall&) -> Result<Json> { return std::string(kShellVersion); };
  table["app.supports_multiple_windows"] = [](BridgeCall&) -> Result<Json> { return true; };
  table["app.listen"] = [](BridgeCall& c) { return listen(c, "app:"); };
  table["app.unlisten"] = unlisten;

  table["deeplink.get_current"] = latest_deep_link;

  table["event.emit"] = [](BridgeCall& c) { return emit(c, false); };
  table["event.emit_to"] = [](BridgeCall& c) { return emit(c, true); };
  table["event.listen"] = [](BridgeCall& c) { return listen(c, ""); };
  table["event.unlisten"] = unlisten;

  table["opener.open_url"] = open_url;

  table["path.resolve"] = on_paths<[](const std::vector<std::string>& p) -> Json {
    return path_text::resolve(current_folder(), p);
  }>;
  table["path.normalize"] = on_path<[](const std::string& p) -> Json { return path_text::normalize(p); }>;
  table["path.join"] = on_paths<[](const std::vector<std::string>& p) -> Json { return path_text::join(p); }>;
  table["path.dirname"] = on_path<[](const std::string& p) -> Json { return path_text::dirname(p); }>;
  table["path.extname"] = on_path<[](const std::string& p) -> Json { return path_text::extname(p); }>;
  table["path.basename"] = basename;
  table["path.is_absolute"] = on_path<[](const std::string& p) -> Json { return path_text::is_absolute(p); }>;

  table["resources.close"] = close_resource;

  // Every tray name gets a handler, so a page hears that the tray is unsupported and not that the
  // operation is unknown.
  for (const char* name : kTrayOperations)
    table[name] = [](BridgeCall&) -> Result<Json> {
      return fail("the tray is unsupported on this platform");
    };
}

void add_shared_image_operations(BridgeOperations& table) {
  table["image.new_rgba"] = new_rgba;
  table["image.rgba"] = [](BridgeCall& c) -> Result<Json> {
    auto image = image_arg(c);
    if (!image) return std::unexpected(image.error());
    return (*image)->rgba;
  };
  table["image.size"] = [](BridgeCall& c) -> Result<Json> {
    auto image = image_arg(c);
    if (!image) return std::unexpected(image.error());
    return Json{{"width", (*image)->width}, {"height", (*image)->height}};
  };
}

// Registers the window operations that need nothing from a native window: the lists come from the
// application's own map, and the rest answer with an error whatever the arguments.
void add_shared_window_operations(BridgeOperations& table) {
  table["window.list"] = list_windows;
  table["webview.list"] = list_web_views;
  // Android activities and iOS scenes have no counterpart on a desktop.
  table["window.activity_name"] = [](BridgeCall&) { return unsupported("window.activity_name"); };
  table["window.scene_identifier"] = [](BridgeCall&) { return unsupported("window.scene_identifier"); };
  table["webview.toggle_devtools"] = [](BridgeCall&) -> Result<Json> {
    return fail("webview.toggle_devtools: this shell has no developer tools; nothing was toggled");
  };
}

}  // namespace webshell::detail
