#pragma once
// Keeps Google sign-in out of the embedded web view: sign-in starts and Google's account pages
// leave for the default browser; everything else stays.
#include <optional>
#include <string>
#include <string_view>

namespace url {
class Url;
}

namespace zodozu {

inline constexpr std::string_view kSignInPathMarker = "/v1/acesso/google";
inline constexpr std::string_view kReturnPathMarker = "/volta";
inline constexpr std::string_view kReturnMarkerQuery = "volta=zodozu-desktop";

struct NavigationDecision {
  bool allow = true;
  std::optional<std::string> open_in_browser;  // URL text for the default browser, if any
};

// Pure: the decision on one navigation target and what, if anything, the browser receives.
NavigationDecision decide_navigation(const url::Url& target, std::string_view google_accounts_origin);

// The sign-in start URL with the return marker as its whole query; the fragment is kept.
std::string with_return_marker(const url::Url& sign_in_start);

}  // namespace zodozu
