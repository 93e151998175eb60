// Bridge operations that need no window: application information, deep links, events, the opener,
// paths, resource handles, and the tray, which GTK 4 does not have.
#include <unistd.h>

#include <climits>
#include <functional>
#include <map>

#include "../path_text.h"
#include "gtk_bridge.h"
#include "webshell/deep_link_intake.h"
#include "webshell/opener.h"

namespace webshell::gtk {

namespace {

// The version of this window-shell layer, as pages see it.
constexpr std::string_view kShellVersion = "0.1.0";

Result<std::vector<std::string>> texts_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_array())
    return fail(std::string("needs a \"") + key + "\" list of texts");
  std::vector<std::string> texts;
  for (const auto& item : args[key]) {
    if (!item.is_string()) return fail(std::string("needs a \"") + key + "\" list of texts");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

Result<Json> listen(Call& call, const std::string& prefix) {
  auto event = text_arg(call.args, "event");
  if (!event) return std::unexpected(event.error());
  if (event->empty()) return fail("an event needs a name");
  return call.host.listen(call.label, prefix + *event);
}

Result<Json> unlisten(Call& call) {
  auto id = number_arg(call.args, "id");
  if (!id) return std::unexpected(id.error());
  return call.host.unlisten(static_cast<std::uint64_t>(*id));
}

Result<Json> emit(Call& call, bool to_one_window) {
  auto event = text_arg(call.args, "event");
  if (!event) return std::unexpected(event.error());
  Json payload = call.args.value("payload", Json());
  if (!to_one_window) {
    call.host.emit(*event, payload);
    return Json();
  }
  auto target = text_arg(call.args, "target");
  if (!target) return std::unexpected(target.error());
  call.host.emit(*event, payload, &*target);
  return Json();
}

Result<Json> open_url(Call& call) {
  auto url = text_arg(call.args, "url");
  if (!url) return std::unexpected(url.error());
  auto* opener = call.app.facility<Opener>();
  if (!opener) return fail("this application has no opener");
  if (auto opened = opener->open(*url); !opened) return std::unexpected(opened.error());
  return Json();
}

// The file manager has no "select this file" call we can rely on: open the folder that holds it.
Result<Json> reveal_item_in_dir(Call& call) {
  auto path = text_arg(call.args, "path");
  if (!path) return std::unexpected(path.error());
  if (!path_text::is_absolute(*path)) return fail("the path must be absolute");
  if (!g_file_test(path->c_str(), G_FILE_TEST_EXISTS)) return fail("no such file: " + *path);
  auto* opener = call.app.facility<Opener>();
  if (!opener) return fail("this application has no opener");
  g_autofree char* folder = g_filename_to_uri(path_text::dirname(*path).c_str(), nullptr, nullptr);
  if (!folder) return fail("the folder has no URI");
  if (auto opened = opener->open(folder); !opened) return std::unexpected(opened.error());
  return Json();
}

std::string executable_folder() {
  char buffer[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? path_text::dirname(std::string_view(buffer, static_cast<std::size_t>(length))) : "";
}

// Standard base folders: the XDG ones, and the application's own inside them.
Result<Json> resolve_directory(Call& call) {
  auto name = text_arg(call.args, "directory");
  if (!name) return std::unexpected(name.error());
  const std::string& id = call.app.context().identity.identifier;
  auto own = [&id](const char* base) { return path_text::join({base, id}); };
  const std::map<std::string, std::function<std::string()>, std::less<>> folders = {
      {"home", [] { return std::string(g_get_home_dir()); }},
      {"config", [] { return std::string(g_get_user_config_dir()); }},
      {"data", [] { return std::string(g_get_user_data_dir()); }},
      {"local_data", [] { return std::string(g_get_user_data_dir()); }},
      {"cache", [] { return std::string(g_get_user_cache_dir()); }},
      {"runtime", [] { return std::string(g_get_user_runtime_dir()); }},
      {"temp", [] { return std::string(g_get_tmp_dir()); }},
      {"app_config", [&] { return own(g_get_user_config_dir()); }},
      {"app_data", [&] { return own(g_get_user_data_dir()); }},
      {"app_local_data", [&] { return own(g_get_user_data_dir()); }},
      {"app_cache", [&] { return own(g_get_user_cache_dir()); }},
      {"app_log",
       [&] {
         return path_text::join({g_get_user_state_dir(), id, "logs"});
       }},
      {"executable", executable_folder},
      {"resource", executable_folder},
  };
  const std::map<std::string, GUserDirectory, std::less<>> special = {
      {"desktop", G_USER_DIRECTORY_DESKTOP},    {"document", G_USER_DIRECTORY_DOCUMENTS},
      {"download", G_USER_DIRECTORY_DOWNLOAD},  {"music", G_USER_DIRECTORY_MUSIC},
      {"picture", G_USER_DIRECTORY_PICTURES},   {"public", G_USER_DIRECTORY_PUBLIC_SHARE},
      {"template", G_USER_DIRECTORY_TEMPLATES}, {"video", G_USER_DIRECTORY_VIDEOS},
  };
  if (auto found = folders.find(*name); found != folders.end()) return found->second();
  if (auto found = special.find(*name); found != special.end()) {
    const char* folder = g_get_user_special_dir(found->second);
    if (!folder) return fail("this user has no " + *name + " folder");
    return std::string(folder);
  }
  return fail("unknown directory \"" + *name + "\"");
}

std::string current_folder() {
  g_autofree char* folder = g_get_current_dir();
  return folder;
}

// path.* operations taking one "path", or a "paths" list.
template <auto Apply>
Result<Json> on_path(Call& call) {
  auto path = text_arg(call.args, "path");
  if (!path) return std::unexpected(path.error());
  return Apply(*path);
}

template <auto Apply>
Result<Json> on_paths(Call& call) {
  auto paths = texts_arg(call.args, "paths");
  if (!paths) return std::unexpected(paths.error());
  return Apply(*paths);
}

Result<Json> basename(Call& call) {
  auto path = text_arg(call.args, "path");
  if (!path) return std::unexpected(path.error());
  if (!call.args.contains("ext")) return path_text::basename(*path);
  auto suffix = text_arg(call.args, "ext");
  if (!suffix) return std::unexpected(suffix.error());
  return path_text::basename(*path, *suffix);
}

Result<Json> close_resource(Call& call) {
  auto rid = rid_arg(call.args);
  if (!rid) return std::unexpected(rid.error());
  if (!call.host.resources().close(*rid)) return fail("no resource " + std::to_string(*rid));
  return Json();
}

Json identity_field(Call& call, std::string Identity::*field) { return call.app.context().identity.*field; }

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

void add_general_operations(OperationTable& table) {
  table["app.name"] = [](Call& c) -> Result<Json> { return identity_field(c, &Identity::name); };
  table["app.version"] = [](Call& c) -> Result<Json> { return identity_field(c, &Identity::version); };
  table["app.identifier"] = [](Call& c) -> Result<Json> { return identity_field(c, &Identity::identifier); };
  // Nothing tells a Linux build how it was packaged.
  table["app.bundle_type"] = [](Call&) -> Result<Json> { return Json(); };
  table["app.shell_version"] = [](Call&) -> Result<Json> { return std::string(kShellVersion); };
  table["app.supports_multiple_windows"] = [](Call&) -> Result<Json> { return true; };
  table["app.listen"] = [](Call& c) { return listen(c, "app:"); };
  table["app.unlisten"] = unlisten;

  table["deeplink.get_current"] = [](Call& c) -> Result<Json> {
    auto* intake = c.app.facility<DeepLinkIntake>();
    auto urls = intake ? Json::parse(intake->latest(), nullptr, false) : Json::array();
    return urls.is_array() && !urls.empty() ? urls : Json();
  };

  table["event.emit"] = [](Call& c) { return emit(c, false); };
  table["event.emit_to"] = [](Call& c) { return emit(c, true); };
  table["event.listen"] = [](Call& c) { return listen(c, ""); };
  table["event.unlisten"] = unlisten;

  table["opener.open_url"] = open_url;
  table["opener.reveal_item_in_dir"] = reveal_item_in_dir;

  table["path.resolve_directory"] = resolve_directory;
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

  // GTK 4 has no status-icon facility.
  for (const char* name : kTrayOperations)
    table[name] = [](Call&) -> Result<Json> { return fail("the tray is unsupported on this platform"); };
}

}  // namespace webshell::gtk
