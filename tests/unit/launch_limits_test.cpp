/*
 * Checks that browser launches are rationed separately for sign-in, Google account pages and
 * everything else. Fixed navigation decisions go to a LaunchLimits together with hand-made times,
 * so nothing waits on a real clock. The same decisions, and addresses that only resemble Google's,
 * then go straight to launch_kind.
 */
#include "launch_limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zodozu::LaunchKind;
using zodozu::NavigationDecision;

constexpr zodozu::NavigationSites kSites{
    .service_origin = "https://api.zunivela.com.br",
    .service_site = "zunivela.com.br",
    .google_accounts = "https://accounts.google.com",
    .local_origin = "app://localhost",
};

const NavigationDecision kSignIn{false, "https://api.zunivela.com.br/v1/acesso/google?volta=zodozu-desktop",
                                 true};
const NavigationDecision kGoogle{false, "https://accounts.google.com/o/oauth2", false};
const NavigationDecision kAdvert{false, "https://ads.example/promo", false};

}  // namespace

TEST(LaunchLimits, EachKindOfLaunchHasItsOwnLimit) {
  struct Step {
    const NavigationDecision* decision;
    std::chrono::milliseconds at;
    bool launched;
  };
  // A refused launch does not restart the wait: the sign-in refused at 500 ms passes at 1000 ms, a
  // full second after the one at 0. In the last sequence the advert at 1500 ms fails, being 501 ms
  // after the one that passed.
  const std::vector<std::vector<Step>> sequences = {
      // An advert's new window does not use up the user's sign-in half a second later.
      {{&kAdvert, 0ms, true}, {&kSignIn, 500ms, true}, {&kGoogle, 600ms, true}},
      // Within one kind, one launch a second.
      {{&kSignIn, 0ms, true}, {&kSignIn, 500ms, false}, {&kSignIn, 1000ms, true}},
      {{&kGoogle, 0ms, true}, {&kGoogle, 999ms, false}, {&kAdvert, 999ms, true}, {&kAdvert, 1500ms, false}},
  };
  for (std::size_t i = 0; i < sequences.size(); ++i) {
    // A new limiter for every sequence, or launches in one would count against the next.
    zodozu::LaunchLimits limits(kSites);
    zodozu::LaunchLimits::Clock::time_point start{};
    for (const auto& step : sequences[i])
      EXPECT_EQ(limits.take(*step.decision, start + 10s + step.at), step.launched)
          << "sequence " << i << " at " << step.at.count()
          << " ms: " << step.decision->open_in_browser.value();
  }
}

TEST(LaunchLimits, KindOfLaunch) {
  EXPECT_EQ(zodozu::launch_kind(kSignIn, kSites), LaunchKind::kSignIn);
  EXPECT_EQ(zodozu::launch_kind(kGoogle, kSites), LaunchKind::kGoogleAccounts);
  EXPECT_EQ(zodozu::launch_kind(kAdvert, kSites), LaunchKind::kOther);
  // The hosts are accounts.google.com.evil.example, the right host over plain http, and
  // evil.example with Google's name as user info, so none matches the configured origin.
  for (const char* lookalike : {"https://accounts.google.com.evil.example/o", "http://accounts.google.com/o",
                                "https://accounts.google.com@evil.example/o"})
    EXPECT_EQ(zodozu::launch_kind({false, lookalike, false}, kSites), LaunchKind::kOther) << lookalike;
}
