#pragma once
// URL text for parsers stricter than WHATWG's (NSURL before macOS 14): a serialisation may keep
// characters such as "|", "^", "{" or a space in a query as they are, which those refuse.
#include <string>
#include <string_view>

namespace webshell::detail {

// `text` with every byte percent-escaped except letters, digits, "!$&'()*+,-./:;=?@_~" (what a
// query may hold) and "#%[]" (fragment, escapes already made, IPv6 hosts).
inline std::string strict_url_text(std::string_view text) {
  constexpr std::string_view kKept = "!$&'()*+,-./:;=?@_~#%[]";
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char byte : text) {
    bool alphanumeric =
        (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
    if (alphanumeric || kKept.find(static_cast<char>(byte)) != std::string_view::npos) {
      escaped += static_cast<char>(byte);
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 15];
    }
  }
  return escaped;
}

}  // namespace webshell::detail
