// Bridge calls come from pages: any operation name and arguments, from any frame. Only the local
// origin in the window labelled "main" may pass, and the opener only ever gets scoped URLs.
#include <webshell/bridge.h>

#include <cstdlib>
#include <string>

namespace {

webshell::PermissionSet permissions() {
  return {.operations = {"app.version", "opener.open_url", "window.title"},
          .windows = {"main"},
          .origins = {"app://localhost"},
          .opener_scope = {.allow = {"mailto:*", "tel:*", "http://*", "https://*"}, .deny = {}}};
}

}  // namespace

// Input: four fields split by NUL bytes — operation, window label, frame URL, URL argument.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view fields[4];
  for (auto& field : fields) {
    auto end = input.find('\0');
    field = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  static const auto set = permissions();
  std::string origin = webshell::origin_of(fields[2]);
  auto args = nlohmann::json::object({{"url", std::string(fields[3])}});
  auto verdict = webshell::decide(set, fields[0], fields[1], origin, args);
  if (!verdict) return 0;
  if (fields[1] != "main" || origin != "app://localhost" || !set.operations.contains(fields[0])) std::abort();
  if (fields[0] == "opener.open_url") {
    std::string_view url = fields[3];
    if (!(url.starts_with("mailto:") || url.starts_with("tel:") || url.starts_with("http://") ||
          url.starts_with("https://")))
      std::abort();
  }
  return 0;
}
