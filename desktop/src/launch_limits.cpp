#include "launch_limits.h"

#include <url/url.h>

namespace zodozu {

LaunchKind launch_kind(const NavigationDecision& decision, const NavigationSites& sites) {
  if (decision.starts_sign_in) return LaunchKind::kSignIn;
  auto target = decision.open_in_browser ? url::parse(*decision.open_in_browser) : std::nullopt;
  if (target && target->origin() == sites.google_accounts) return LaunchKind::kGoogleAccounts;
  return LaunchKind::kOther;
}

bool LaunchLimits::take(const NavigationDecision& decision, Clock::time_point now) {
  return limits_[static_cast<std::size_t>(launch_kind(decision, sites_))].take(now);
}

}  // namespace zodozu
