// Download names come from the server. Whatever it suggests, the saved name is a plain, visible
// file name that fits beside WebKit's temporary suffix, and so is every numbered name after it.
#include <webshell/handover.h>

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "download_place.h"

namespace {

using webshell::detail::kLongestDownloadName;

bool is_plain(std::string_view name) {
  if (name.empty() || name.size() > kLongestDownloadName || !webshell::handover::is_utf8(name)) return false;
  if (name.front() == ' ' || name.front() == '.' || name.back() == ' ') return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string_view suggested(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto name = webshell::detail::plain_file_name(suggested);
  if (!is_plain(name)) std::abort();
  if (webshell::detail::plain_file_name(name) != name) std::abort();  // nothing left to make plain

  // The first byte says how many names are taken already: each one given out is taken in turn.
  std::set<std::string> taken;
  for (int i = 0; i <= data[0] % 8; ++i) {
    auto path =
        webshell::detail::free_path("/d", name, [&](const std::string& p) { return taken.contains(p); });
    if (!path.starts_with("/d/") || taken.contains(path) || !is_plain(std::string_view(path).substr(3)))
      std::abort();
    taken.insert(path);
  }
  return 0;
}
