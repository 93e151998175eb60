#pragma once
// Keeps Google sign-in out of the embedded web view and keeps the window on the service: sign-in
// starts and Google's account pages leave for the default browser, the top-level page stays on the
// local pages and the service's own site, a top-level move elsewhere and what the user asks to open
// in a new window go to the browser, and a page of another site cannot move the window without the
// user. The browser opens only for what the platform says for certain came from the user or the
// window's own pages; a sign-in anyone else may have started is asked of the user instead. Decided
// on the parsed URL, never on its text alone.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <webshell/window.h>

namespace url {
class Url;
}

namespace zodozu {

inline constexpr std::string_view kPanelPath = "/zodozu/";
inline constexpr std::string_view kSignInPath = "/v1/acesso/google";
inline constexpr std::string_view kReturnPathMarker = "/volta";
inline constexpr std::string_view kReturnMarkerQuery = "volta=zodozu-desktop";

// Where the window may be and what leaves it, fixed at build time.
struct NavigationSites {
  std::string_view service_origin;   // "https://api.zunivela.com.br"
  std::string_view service_site;     // its registrable domain, "zunivela.com.br" (an IP host: itself)
  std::string_view google_accounts;  // "https://accounts.google.com"
  std::string_view local_origin;     // "app://localhost"
};

struct NavigationDecision {
  bool allow = true;
  std::optional<std::string> open_in_browser;  // URL text for the default browser, if any
  bool starts_sign_in = false;                 // what the browser gets is a sign-in start
  // The platform cannot say the user or the window's own page started it (or the window is coming
  // back from a sign-in it lost): the browser opens only on the user's click in the window's notice.
  bool ask = false;
};

// Pure: the decision on one navigation and what, if anything, the browser receives.
NavigationDecision decide_navigation(const webshell::NavigationRequest& request,
                                     const NavigationSites& sites);

// Whether the window's top-level page may show `target`: the local pages and the service's site.
bool may_show(const url::Url& target, const NavigationSites& sites);

// The sign-in start URL with the return marker as its whole query; the fragment is kept.
std::string with_return_marker(const url::Url& sign_in_start);

// Same scheme as the service and a host that is its site or below it.
bool on_service_site(const url::Url& target, const NavigationSites& sites);

// At most one launch of the browser per interval from one window, so a page cannot flood the
// desktop with browser windows.
class BrowserLaunchLimit {
 public:
  using Clock = std::chrono::steady_clock;
  explicit BrowserLaunchLimit(Clock::duration interval = std::chrono::seconds(1)) : interval_(interval) {}
  // True, and the moment is taken, when a launch at `now` is allowed.
  bool take(Clock::time_point now = Clock::now());

 private:
  Clock::duration interval_;
  std::optional<Clock::time_point> last_;
};

}  // namespace zodozu
