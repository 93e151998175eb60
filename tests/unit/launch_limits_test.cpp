#include "launch_limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zodozu::Launch;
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
    Launch launch;
  };
  const std::vector<std::vector<Step>> sequences = {
      // An advert's new window does not use up the user's sign-in half a second later.
      {{&kAdvert, 0ms, Launch::kNow}, {&kSignIn, 500ms, Launch::kNow}, {&kGoogle, 600ms, Launch::kNow}},
      // Within one kind, one launch a second.
      {{&kSignIn, 0ms, Launch::kNow}, {&kSignIn, 500ms, Launch::kDrop}, {&kSignIn, 1000ms, Launch::kNow}},
      {{&kGoogle, 0ms, Launch::kNow},
       {&kGoogle, 999ms, Launch::kDrop},
       {&kAdvert, 999ms, Launch::kNow},
       {&kAdvert, 1500ms, Launch::kDrop}},
  };
  for (std::size_t i = 0; i < sequences.size(); ++i) {
    zodozu::LaunchLimits limits(kSites);
    zodozu::LaunchLimits::Clock::time_point start{};
    for (const auto& step : sequences[i])
      EXPECT_EQ(limits.take(*step.decision, true, start + 10s + step.at), step.launch)
          << "sequence " << i << " at " << step.at.count()
          << " ms: " << step.decision->open_in_browser.value();
  }
}

// No stream of browser windows without the user: past a few launches in some minutes, the user is
// asked; a click of the user's is never held back beyond the second.
TEST(LaunchLimits, LaunchesWithoutAClickAreFewOverMinutes) {
  zodozu::LaunchLimits limits(kSites);
  zodozu::LaunchLimits::Clock::time_point start{};
  std::vector<Launch> seen;
  for (int second = 0; second < 10; ++second)
    seen.push_back(limits.take(second % 2 ? kSignIn : kAdvert, false, start + std::chrono::seconds(second)));
  EXPECT_EQ(seen,
            (std::vector<Launch>{Launch::kNow, Launch::kNow, Launch::kNow, Launch::kAsk, Launch::kAsk,
                                 Launch::kAsk, Launch::kAsk, Launch::kAsk, Launch::kAsk, Launch::kAsk}));
  EXPECT_EQ(limits.take(kGoogle, true, start + 10s), Launch::kNow);
  // Five minutes on, the first two have aged out: room for two more.
  EXPECT_EQ(limits.take(kSignIn, false, start + 5min + 1s), Launch::kNow);
  EXPECT_EQ(limits.take(kAdvert, false, start + 5min + 1100ms), Launch::kNow);
  EXPECT_EQ(limits.take(kGoogle, false, start + 5min + 1200ms), Launch::kAsk);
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
