#include "navigation_policy.h"

#include <url/url.h>

namespace zodozu {

namespace {

// Only web addresses go to the system opener: a marker inside a file: or smb: URL must not
// make the desktop launch whatever that URL names.
bool is_web(const url::Url& target) { return target.scheme() == "https" || target.scheme() == "http"; }

}  // namespace

std::string with_return_marker(const url::Url& sign_in_start) {
  url::Url copy = sign_in_start;
  auto fragment = copy.fragment().transform([](std::string_view f) { return std::string(f); });
  copy.set_fragment(std::nullopt);
  copy.set_query(kReturnMarkerQuery);
  copy.set_fragment(fragment);
  return copy.href();
}

NavigationDecision decide_navigation(const url::Url& target, std::string_view google_accounts_origin) {
  std::string_view text = target.href();
  if (text.find(kSignInPathMarker) != std::string_view::npos &&
      text.find(kReturnPathMarker) == std::string_view::npos) {
    if (!is_web(target)) return {false, std::nullopt};
    return {false, with_return_marker(target)};
  }
  if (!google_accounts_origin.empty() && text.starts_with(google_accounts_origin))
    return {false, std::string(text)};
  return {true, std::nullopt};
}

}  // namespace zodozu
