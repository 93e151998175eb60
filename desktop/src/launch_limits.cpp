#include "launch_limits.h"

#include <url/url.h>

namespace zodozu {

LaunchKind launch_kind(const NavigationDecision& decision, const NavigationSites& sites) {
  if (decision.starts_sign_in) return LaunchKind::kSignIn;
  auto target = decision.open_in_browser ? url::parse(*decision.open_in_browser) : std::nullopt;
  if (target && target->origin() == sites.google_accounts) return LaunchKind::kGoogleAccounts;
  return LaunchKind::kOther;
}

Launch LaunchLimits::take(const NavigationDecision& decision, bool user_initiated, Clock::time_point now) {
  while (!unclicked_.empty() && now - unclicked_.front() >= kUnclickedWindow) unclicked_.pop_front();
  if (!user_initiated && unclicked_.size() >= kUnclickedLaunches) return Launch::kAsk;
  if (!limits_[static_cast<std::size_t>(launch_kind(decision, sites_))].take(now)) return Launch::kDrop;
  if (!user_initiated) unclicked_.push_back(now);
  return Launch::kNow;
}

}  // namespace zodozu
