// Bridge operations of the application group that need the platform: how it was packaged, the
// file manager and the standard folders.
#include <unistd.h>

#include <climits>
#include <functional>
#include <map>

#include "../path_text.h"
#include "gtk_bridge.h"
#include "webshell/opener.h"

namespace webshell::gtk {

namespace {

// The file manager has no "select this file" call we can rely on: open the folder that holds it.
Result<Json> reveal_item_in_dir(BridgeCall& call) {
  auto path = text_arg(call.args, "path");
  if (!path) return std::unexpected(path.error());
  if (!path_text::is_absolute(*path)) return fail("the path must be absolute");
  // Only the folder is opened later, so without this check a missing file inside an existing
  // folder would look like a success.
  if (!g_file_test(path->c_str(), G_FILE_TEST_EXISTS)) return fail("no such file: " + *path);
  auto* opener = call.app.facility<Opener>();
  if (!opener) return fail("this application has no opener");
  g_autofree char* folder = g_filename_to_uri(path_text::dirname(*path).c_str(), nullptr, nullptr);
  if (!folder) return fail("the folder has no URI");
  if (auto opened = opener->open(folder); !opened) return std::unexpected(opened.error());
  return Json();
}

// Follows the kernel's link to the running binary and cuts off the file name. readlink adds no
// terminating zero, so the text is bounded by the returned length; a failure gives -1 and thus an
// empty string.
std::string executable_folder() {
  char buffer[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? path_text::dirname(std::string_view(buffer, static_cast<std::size_t>(length))) : "";
}

// Standard base folders: the XDG ones, and the application's own inside them.
Result<Json> resolve_directory(BridgeCall& call) {
  auto name = text_arg(call.args, "directory");
  if (!name) return std::unexpected(name.error());
  const std::string& id = call.app.context().identity.identifier;
  // Joins a base folder with the application's identifier, so "/home/me/.config" and
  // "org.example.app" give "/home/me/.config/org.example.app". The path is only composed: nothing
  // here creates the folder or checks that it exists.
  auto own = [&id](const char* base) { return path_text::join({base, id}); };
  // The values are functions, so only the folder asked for is looked up. Some of them capture
  // locals by reference, which holds because the table does not outlive this call. XDG makes no
  // difference between local and roaming data, so the "local" names give the same folders as the
  // plain ones.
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
  // These are kept apart from the table above because g_get_user_special_dir may return null for a
  // folder the user has not set up, and a std::string must not be built from null.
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

}  // namespace

void add_general_operations(detail::BridgeHost& host) {
  // Nothing tells a Linux build how it was packaged.
  host.add("app.bundle_type", [](BridgeCall&) -> Result<Json> { return Json(); });
  host.add("opener.reveal_item_in_dir", reveal_item_in_dir);
  host.add("path.resolve_directory", resolve_directory);
}

}  // namespace webshell::gtk
