#pragma once
// How often the window may send the user to the browser. Each kind of launch has a limit of its
// own, so one kind (an advert's new window) never uses up another's (the user's sign-in).
#include <array>

#include "navigation_policy.h"

namespace zodozu {

enum class LaunchKind { kSignIn, kGoogleAccounts, kOther };

// The kind of browser launch a decision asks for.
LaunchKind launch_kind(const NavigationDecision& decision, const NavigationSites& sites);

class LaunchLimits {
 public:
  using Clock = BrowserLaunchLimit::Clock;
  explicit LaunchLimits(const NavigationSites& sites) : sites_(sites) {}
  // True, and the moment is taken for its kind, when the launch `decision` asks for may happen at
  // `now`.
  bool take(const NavigationDecision& decision, Clock::time_point now = Clock::now());

 private:
  NavigationSites sites_;
  std::array<BrowserLaunchLimit, 3> limits_;  // one per LaunchKind
};

}  // namespace zodozu
