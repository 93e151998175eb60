#pragma once
// Whether an address falls under a prefix of the addresses only the shell loads (a one-time code
// exchange). Header-only and without dependencies: the web-process extension, which cancels every
// other request for one, and the window controller decide alike. The addresses come serialised
// by the engine (lower-case scheme and host, no default port, dot segments resolved); a path
// spelled with percent-escapes or doubled slashes, which a server may well read as the plain one,
// still matches.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace webshell::detail {

// "scheme://host[:port]" and the path of a serialised URL, without query or fragment.
inline std::pair<std::string_view, std::string_view> origin_and_path(std::string_view url) {
  auto authority = url.find("://");
  if (authority == std::string_view::npos) return {url, {}};
  auto path_start = url.find_first_of("/?#", authority + 3);
  if (path_start == std::string_view::npos) return {url, {}};
  auto path_end = url.find_first_of("?#", path_start);
  return {url.substr(0, path_start), url.substr(path_start, path_end - path_start)};
}

// The path as a server may read it: escapes decoded, runs of slashes as one.
inline std::string path_as_read(std::string_view path) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string read;
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%' && i + 2 < path.size() && hex(path[i + 1]) >= 0 && hex(path[i + 2]) >= 0) {
      c = static_cast<char>(hex(path[i + 1]) * 16 + hex(path[i + 2]));
      i += 2;
    }
    if (c == '/' && !read.empty() && read.back() == '/') continue;
    read += c;
  }
  return read;
}

inline bool is_shell_only(std::string_view url, const std::vector<std::string>& prefixes) {
  auto [origin, path] = origin_and_path(url);
  std::string read = path_as_read(path);
  for (const auto& prefix : prefixes) {
    auto [prefix_origin, prefix_path] = origin_and_path(prefix);
    if (!prefix.empty() && origin == prefix_origin && read.starts_with(prefix_path)) return true;
  }
  return false;
}

}  // namespace webshell::detail
