// Operations on the application: its identity and packaging, deep links, events, the opener,
// path text and standard folders, resource handles, and the tray no backend keeps.
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <map>

#include "bridge_host.h"
#include "path_text.h"
#include "webshell/deep_link_intake.h"
#include "webshell/opener.h"

namespace webshell::detail {

namespace {

// The version of this window-shell layer, as pages see it.
constexpr std::string_view kShellVersion = "0.1.0";

struct EventArgs {
  std::string event;
};
void from_json(const Json& json, EventArgs& args) { args.event = arg::text(json, "event"); }

struct IdArgs {
  std::int64_t id;
};
void from_json(const Json& json, IdArgs& args) { args.id = arg::number(json, "id"); }

struct EmitArgs {
  std::string event;
  Json payload;
};
void from_json(const Json& json, EmitArgs& args) {
  args.event = arg::text(json, "event");
  args.payload = json.value("payload", Json());
}

struct EmitToArgs : EmitArgs {
  std::string target;
};
void from_json(const Json& json, EmitToArgs& args) {
  from_json(json, static_cast<EmitArgs&>(args));
  args.target = arg::text(json, "target");
}

struct UrlArgs {
  std::string url;
};
void from_json(const Json& json, UrlArgs& args) { args.url = arg::text(json, "url"); }

struct PathArgs {
  std::string path;
};
void from_json(const Json& json, PathArgs& args) { args.path = arg::text(json, "path"); }

struct PathsArgs {
  std::vector<std::string> paths;
};
void from_json(const Json& json, PathsArgs& args) { args.paths = arg::texts(json, "paths"); }

struct BasenameArgs {
  std::string path;
  std::optional<std::string> suffix;
};
void from_json(const Json& json, BasenameArgs& args) {
  args.path = arg::text(json, "path");
  args.suffix = arg::optional_text(json, "ext");
}

struct DirectoryArgs {
  std::string directory;
};
void from_json(const Json& json, DirectoryArgs& args) { args.directory = arg::text(json, "directory"); }

struct RidArgs {
  std::uint32_t rid;
};
void from_json(const Json& json, RidArgs& args) { args.rid = arg::rid(json); }

Result<Json> listen(BridgeCall& call, const EventArgs& args, const std::string& prefix) {
  if (args.event.empty()) return fail(ErrorKind::kBadArgument, "an event needs a name");
  return call.host.listen(call.label, prefix + args.event);
}

Result<Json> unlisten(BridgeCall& call, const IdArgs& args) {
  return call.host.unlisten(static_cast<std::uint64_t>(args.id));
}

Opener* opener_of(BridgeCall& call) { return call.app.facility<Opener>(); }

Result<Json> open_url(BridgeCall& call, const UrlArgs& args) {
  auto* opener = opener_of(call);
  if (!opener) return fail("this application has no opener");
  if (auto opened = opener->open(args.url); !opened) return std::unexpected(opened.error());
  return Json();
}

void reveal_item_in_dir(BridgeCall& call, const PathArgs& args, Reply reply) {
  if (!path_text::is_absolute(args.path))
    return reply(fail(ErrorKind::kBadArgument, "the path must be absolute"));
  std::error_code error;
  if (!std::filesystem::exists(args.path, error))
    return reply(fail(ErrorKind::kBadArgument, "no such file: " + args.path));
  call.platform.reveal(call.app, args.path, [reply](Result<> revealed) {
    reply(revealed ? Result<Json>(Json()) : std::unexpected(revealed.error()));
  });
}

Result<Json> latest_deep_link(BridgeCall& call, const NoArgs&) {
  auto* intake = call.app.facility<DeepLinkIntake>();
  auto urls = intake ? Json::parse(intake->latest(), nullptr, false) : Json::array();
  return urls.is_array() && !urls.empty() ? urls : Json();
}

std::string current_folder() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? buffer : "/";
}

// The standard folders by the names pages use; the application's own lie inside the system's.
Result<Json> resolve_directory(BridgeCall& call, const DirectoryArgs& args) {
  static const std::map<std::string, Folder, std::less<>> system = {
      {"home", Folder::kHome},
      {"config", Folder::kConfig},
      {"data", Folder::kData},
      {"local_data", Folder::kLocalData},
      {"cache", Folder::kCache},
      {"runtime", Folder::kRuntime},
      {"temp", Folder::kTemp},
      {"app_log", Folder::kAppLog},
      {"executable", Folder::kExecutable},
      {"resource", Folder::kResource},
      {"desktop", Folder::kDesktop},
      {"document", Folder::kDocument},
      {"download", Folder::kDownload},
      {"music", Folder::kMusic},
      {"picture", Folder::kPicture},
      {"public", Folder::kPublic},
      {"template", Folder::kTemplate},
      {"video", Folder::kVideo},
  };
  static const std::map<std::string, Folder, std::less<>> own = {
      {"app_config", Folder::kConfig},
      {"app_data", Folder::kData},
      {"app_local_data", Folder::kLocalData},
      {"app_cache", Folder::kCache},
  };
  const std::string& id = call.app.context().identity.identifier;
  std::optional<Folder> kind;
  bool inside = false;
  if (auto found = system.find(args.directory); found != system.end()) {
    kind = found->second;
  } else if (auto owned = own.find(args.directory); owned != own.end()) {
    kind = owned->second;
    inside = true;
  }
  if (!kind) return fail(ErrorKind::kBadArgument, "unknown directory \"" + args.directory + "\"");
  auto folder = call.platform.standard_folder(*kind, id);
  if (!folder) {
    bool none_here = folder.error().kind == ErrorKind::kUnsupported;
    return fail(folder.error().kind, std::string(none_here ? "this system" : "this user") + " has no " +
                                         args.directory + " folder");
  }
  return inside ? path_text::join({*folder, id}) : *folder;
}

Result<Json> close_resource(BridgeCall& call, const RidArgs& args) {
  if (!call.host.resources().close(args.rid))
    return fail(ErrorKind::kBadArgument, "no resource " + std::to_string(args.rid));
  return Json();
}

using IdentityText = std::string Identity::*;

template <IdentityText Field>
Result<Json> identity_field(BridgeCall& call, const NoArgs&) {
  return call.app.context().identity.*Field;
}

template <auto Value>
Result<Json> constant(BridgeCall&, const NoArgs&) {
  return Value;
}

template <auto Apply>
Result<Json> on_path(BridgeCall&, const PathArgs& args) {
  return Apply(args.path);
}

template <auto Apply>
Result<Json> on_paths(BridgeCall&, const PathsArgs& args) {
  return Apply(args.paths);
}

// No backend keeps a status icon.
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

void add_app_operations(OperationTable& table) {
  declare<NoArgs>(table, "app.name", identity_field<&Identity::name>);
  declare<NoArgs>(table, "app.version", identity_field<&Identity::version>);
  declare<NoArgs>(table, "app.identifier", identity_field<&Identity::identifier>);
  declare<NoArgs>(table, "app.bundle_type", [](BridgeCall& call, const NoArgs&) -> Result<Json> {
    auto type = call.platform.bundle_type();
    return type ? Json(*type) : Json();
  });
  declare<NoArgs>(table, "app.shell_version",
                  [](BridgeCall&, const NoArgs&) -> Result<Json> { return std::string(kShellVersion); });
  declare<NoArgs>(table, "app.supports_multiple_windows", constant<true>);
  declare<EventArgs>(table, "app.listen",
                     [](BridgeCall& c, const EventArgs& a) { return listen(c, a, "app:"); });
  declare<IdArgs>(table, "app.unlisten", unlisten);

  declare<NoArgs>(table, "deeplink.get_current", latest_deep_link);

  declare<EmitArgs>(table, "event.emit", [](BridgeCall& call, const EmitArgs& args) -> Result<Json> {
    call.host.emit(args.event, args.payload);
    return Json();
  });
  declare<EmitToArgs>(table, "event.emit_to", [](BridgeCall& call, const EmitToArgs& args) -> Result<Json> {
    call.host.emit(args.event, args.payload, &args.target);
    return Json();
  });
  declare<EventArgs>(table, "event.listen",
                     [](BridgeCall& c, const EventArgs& a) { return listen(c, a, ""); });
  declare<IdArgs>(table, "event.unlisten", unlisten);

  declare<UrlArgs>(table, "opener.open_url", open_url);
  declare<PathArgs>(table, "opener.reveal_item_in_dir", reveal_item_in_dir);

  declare<DirectoryArgs>(table, "path.resolve_directory", resolve_directory);
  declare<PathsArgs>(table, "path.resolve", on_paths<[](const std::vector<std::string>& p) -> Json {
                       return path_text::resolve(current_folder(), p);
                     }>);
  declare<PathArgs>(table, "path.normalize",
                    on_path<[](const std::string& p) -> Json { return path_text::normalize(p); }>);
  declare<PathsArgs>(table, "path.join",
                     on_paths<[](const std::vector<std::string>& p) -> Json { return path_text::join(p); }>);
  declare<PathArgs>(table, "path.dirname",
                    on_path<[](const std::string& p) -> Json { return path_text::dirname(p); }>);
  declare<PathArgs>(table, "path.extname",
                    on_path<[](const std::string& p) -> Json { return path_text::extname(p); }>);
  declare<BasenameArgs>(table, "path.basename", [](BridgeCall&, const BasenameArgs& args) -> Result<Json> {
    return args.suffix ? path_text::basename(args.path, *args.suffix) : path_text::basename(args.path);
  });
  declare<PathArgs>(table, "path.is_absolute",
                    on_path<[](const std::string& p) -> Json { return path_text::is_absolute(p); }>);

  declare<RidArgs>(table, "resources.close", close_resource);

  for (const char* name : kTrayOperations)
    declare<NoArgs>(table, name, [](BridgeCall&, const NoArgs&) -> Result<Json> {
      return fail(ErrorKind::kUnsupported, "the tray is unsupported on this platform");
    });
}

}  // namespace webshell::detail
