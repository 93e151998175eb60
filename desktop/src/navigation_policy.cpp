#include "navigation_policy.h"

#include <url/url.h>

#include <algorithm>
#include <array>

#include <webshell/bridge.h>

namespace zodozu {

namespace {

using webshell::Frame;
using webshell::Initiator;

bool is_web(const url::Url& target) { return target.scheme() == "https" || target.scheme() == "http"; }

// What a user may ask to open outside: the same schemes the page's opener allows.
bool is_openable(const url::Url& target) {
  constexpr std::array kSchemes{"http", "https", "mailto", "tel"};
  return std::ranges::find(kSchemes, target.scheme()) != kSchemes.end();
}

bool has_user_info(const url::Url& target) {
  return !target.username().empty() || !target.password().empty();
}

// The service's sign-in start, at its path or below it (a trailing slash, a provider's own path),
// on any host of the service's site; an address that carries the return path is the service's own
// business and stays.
bool is_sign_in_start(const url::Url& target, const NavigationSites& sites) {
  std::string path = target.pathname();
  bool at_start =
      path.starts_with(kSignInPath) && (path.size() == kSignInPath.size() || path[kSignInPath.size()] == '/');
  return at_start && on_service_site(target, sites) &&
         target.href().find(kReturnPathMarker) == std::string::npos;
}

bool is_google_accounts(const url::Url& target, const NavigationSites& sites) {
  return !has_user_info(target) && target.origin() == sites.google_accounts;
}

// The service origin is a serialised origin, so its scheme is what comes before "://"; no need to
// parse it again on every navigation.
bool has_service_scheme(const url::Url& target, const NavigationSites& sites) {
  std::string_view origin = sites.service_origin;
  std::string_view scheme = target.scheme();
  return origin.starts_with(scheme) && origin.substr(scheme.size()).starts_with("://");
}

// A document of the window's own: the shell itself, its pages, the service's site.
bool by_own_page(const webshell::NavigationRequest& request) {
  return request.initiator == Initiator::kShell || request.initiator == Initiator::kOwnPage;
}

NavigationDecision cancel() { return {false, std::nullopt, false}; }

// What must not wait for the frame: a navigation whose frame is not known yet goes on and is judged
// again once it is (a new window is never one).
bool judged_later(const webshell::NavigationRequest& request) {
  return request.frame == Frame::kUnknown && !request.new_window;
}

// A sign-in start opens the browser when the user or the window's own page certainly asked for it
// here; anyone else's (an advert's frame, a document the platform cannot place) is asked of the user.
NavigationDecision sign_in(const webshell::NavigationRequest& request, std::string address) {
  if (judged_later(request)) return {};
  bool certain = by_own_page(request) && (request.frame == Frame::kMain || request.user_initiated);
  return {false, std::move(address), true, !certain || request.recovering};
}

// An address outside the window, for the top-level page: opened from its own page's navigation or
// the user's click, asked where the platform cannot place who started it, and cancelled quietly for
// another site's document or a frame.
NavigationDecision leave_for_browser(const webshell::NavigationRequest& request, std::string address) {
  if (judged_later(request)) return {};
  if (request.user_initiated || (request.frame == Frame::kMain && by_own_page(request)))
    return {false, std::move(address), false};
  if (request.frame == Frame::kMain && request.initiator == Initiator::kUnknown)
    return {false, std::move(address), false, true};
  return cancel();
}

}  // namespace

std::string with_return_marker(const url::Url& sign_in_start) {
  url::Url copy = sign_in_start;
  auto fragment = copy.fragment().transform([](std::string_view f) { return std::string(f); });
  copy.set_fragment(std::nullopt);
  copy.set_query(kReturnMarkerQuery);
  copy.set_fragment(fragment);
  return copy.href();
}

bool on_service_site(const url::Url& target, const NavigationSites& sites) {
  // A blob made by a page belongs to that page's origin.
  if (target.scheme() == "blob") {
    auto inner = url::parse(target.pathname());
    return inner && inner->scheme() != "blob" && on_service_site(*inner, sites);
  }
  if (!has_service_scheme(target, sites) || has_user_info(target)) return false;
  std::string host = target.hostname();
  std::string_view site = sites.service_site;
  if (site.empty() || host.size() < site.size()) return false;
  if (host == site) return true;
  return host.ends_with(site) && host[host.size() - site.size() - 1] == '.';
}

bool may_show(const url::Url& target, const NavigationSites& sites) {
  return webshell::origin_of(target.href()) == sites.local_origin || on_service_site(target, sites);
}

NavigationDecision decide_navigation(const webshell::NavigationRequest& request,
                                     const NavigationSites& sites) {
  const url::Url& target = request.target;
  if (is_sign_in_start(target, sites)) return sign_in(request, with_return_marker(target));
  if (is_google_accounts(target, sites)) return leave_for_browser(request, target.href());
  // A new window never opens here; what the user asked to open goes to the default browser.
  if (request.new_window)
    return request.user_initiated && is_openable(target) ? NavigationDecision{false, target.href(), false}
                                                         : cancel();
  // Frames inside the panel go where they like.
  if (request.frame != Frame::kMain) return {};
  // A page of another site may not move the window without the user.
  if (request.initiator == Initiator::kOtherPage && !request.user_initiated) return cancel();
  // The window itself stays on our own pages; a web address elsewhere opens in the browser instead.
  if (may_show(target, sites)) return {};
  if (is_web(target)) return leave_for_browser(request, target.href());
  return cancel();
}

bool BrowserLaunchLimit::take(Clock::time_point now) {
  if (last_ && now - *last_ < interval_) return false;
  last_ = now;
  return true;
}

}  // namespace zodozu
