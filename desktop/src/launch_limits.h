#pragma once
// How often the window may send the user to the browser. Each kind of launch has a limit of its
// own, so one kind (an advert's new window) never uses up another's (the user's sign-in); and
// launches no click of the user's led to are few over minutes too, so no page can open a stream of
// browser windows: past that, the user is asked.
#include <array>
#include <chrono>
#include <deque>

#include "navigation_policy.h"

namespace zodozu {

enum class LaunchKind { kSignIn, kGoogleAccounts, kOther };

// The kind of browser launch a decision asks for.
LaunchKind launch_kind(const NavigationDecision& decision, const NavigationSites& sites);

enum class Launch {
  kNow,   // open the browser
  kAsk,   // too many without the user's click: ask in the window's notice
  kDrop,  // the same kind a moment ago: once is enough
};

class LaunchLimits {
 public:
  using Clock = BrowserLaunchLimit::Clock;
  // Launches without the user's click within this window.
  static constexpr int kUnclickedLaunches = 3;
  static constexpr auto kUnclickedWindow = std::chrono::minutes(5);

  explicit LaunchLimits(const NavigationSites& sites) : sites_(sites) {}
  // What becomes of the launch `decision` asks for at `now`; a launch that happens is counted.
  Launch take(const NavigationDecision& decision, bool user_initiated, Clock::time_point now = Clock::now());

 private:
  NavigationSites sites_;
  std::array<BrowserLaunchLimit, 3> limits_;  // one per LaunchKind
  std::deque<Clock::time_point> unclicked_;   // the latest launches without a click
};

}  // namespace zodozu
