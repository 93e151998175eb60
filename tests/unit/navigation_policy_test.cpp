#include <url/url.h>

#include <gtest/gtest.h>

#include "navigation_policy.h"

namespace {

using webshell::Frame;

constexpr zodozu::NavigationSites kSites{
    .service_origin = "https://api.zunivela.com.br",
    .service_site = "zunivela.com.br",
    .google_accounts = "https://accounts.google.com",
    .local_origin = "app://localhost",
};

// How a navigation reaches the policy.
enum How {
  kMainFrame,      // the top-level page, no user action (a script, a redirect, the intro's hand-off)
  kMainByUser,     // the top-level page, by a click
  kUnknownFrame,   // a frame the platform cannot name yet, no user action (a hidden frame on Linux)
  kUnknownByUser,  // the same, by a click
  kSubFrame,       // a frame inside the page, no user action
  kNewWindow,      // target "_blank" or window.open(), by a click
  kNewWindowBySc,  // window.open() from a script, no user action
};

webshell::NavigationRequest request_of(const url::Url& target, How how) {
  switch (how) {
    case kMainFrame:
      return {target, Frame::kMain, false, false};
    case kMainByUser:
      return {target, Frame::kMain, true, false};
    case kUnknownFrame:
      return {target, Frame::kUnknown, false, false};
    case kUnknownByUser:
      return {target, Frame::kUnknown, true, false};
    case kSubFrame:
      return {target, Frame::kSub, false, false};
    case kNewWindow:
      return {target, Frame::kUnknown, true, true};
    case kNewWindowBySc:
      return {target, Frame::kUnknown, false, true};
  }
  return {target};
}

struct Case {
  const char* input;
  How how;
  bool allow;
  const char* opened;  // null: nothing goes to the browser
  bool sign_in = false;
};

constexpr const char* kMarked = "https://api.zunivela.com.br/v1/acesso/google?volta=zodozu-desktop";

}  // namespace

TEST(NavigationPolicy, DecisionTable) {
  const Case cases[] = {
      // The sign-in start on the service: query replaced by the return marker, fragment kept.
      {"https://api.zunivela.com.br/v1/acesso/google?a=1&b=2#frag", kMainByUser, false,
       "https://api.zunivela.com.br/v1/acesso/google?volta=zodozu-desktop#frag", true},
      {"https://api.zunivela.com.br/v1/acesso/google", kMainFrame, false, kMarked, true},
      {"https://api.zunivela.com.br/v1/acesso/google?volta=zodozu-desktop&x=1", kUnknownByUser, false,
       kMarked, true},
      {"https://API.zunivela.com.br:443/v1/acesso/google?volta=1", kMainByUser, false, kMarked, true},
      // Below the start path, or with the return path anywhere: the service's own, stays.
      {"https://api.zunivela.com.br/v1/acesso/google/volta?x=1", kMainFrame, true, nullptr},
      {"https://api.zunivela.com.br/v1/acesso/google?next=/volta", kMainFrame, true, nullptr},
      // Case counts in the path.
      {"https://api.zunivela.com.br/V1/ACESSO/GOOGLE", kMainFrame, true, nullptr},
      // The sign-in path on any other host, in a query or in a fragment is no sign-in start.
      {"https://evil.example/v1/acesso/google?a=1", kSubFrame, true, nullptr},
      {"https://evil.example/v1/acesso/google?a=1", kMainFrame, false,
       "https://evil.example/v1/acesso/google?a=1"},
      {"https://evil.example/v1/acesso/google?a=1", kMainByUser, false,
       "https://evil.example/v1/acesso/google?a=1"},
      {"https://api.zunivela.com.br/zodozu/?next=/v1/acesso/google", kMainFrame, true, nullptr},
      {"https://api.zunivela.com.br/zodozu/#/v1/acesso/google", kMainFrame, true, nullptr},
      {"http://api.zunivela.com.br/v1/acesso/google", kMainByUser, false,
       "http://api.zunivela.com.br/v1/acesso/google"},  // not the service origin: an address elsewhere
      {"https://api.zunivela.com.br:8443/v1/acesso/google", kMainFrame, false,
       "https://api.zunivela.com.br:8443/v1/acesso/google?volta=zodozu-desktop", true},  // same site
      {"https://user@api.zunivela.com.br/v1/acesso/google", kMainByUser, false,
       "https://user@api.zunivela.com.br/v1/acesso/google"},
      // Google's account origin, exactly: handed over unchanged.
      {"HTTPS://ACCOUNTS.GOOGLE.COM/signin?x=1", kMainFrame, false, "https://accounts.google.com/signin?x=1"},
      {"https://accounts.google.com:443/o", kUnknownByUser, false, "https://accounts.google.com/o"},
      {"https://accounts.google.com/v1/acesso/google?a=b", kMainByUser, false,
       "https://accounts.google.com/v1/acesso/google?a=b"},
      // Look-alikes are not Google: a frame may show them, the window may not go there.
      {"https://accounts.google.com.evil.example/o", kSubFrame, true, nullptr},
      {"https://accounts.google.com.evil.example/o", kMainFrame, false,
       "https://accounts.google.com.evil.example/o"},
      {"https://accounts.google.com@evil.example/o", kUnknownFrame, true, nullptr},
      {"https://accounts.google.com@evil.example/o", kMainByUser, false,
       "https://accounts.google.com@evil.example/o"},
      {"https://user@accounts.google.com/o", kSubFrame, true, nullptr},
      {"https://accounts.google.com:8443/o", kSubFrame, true, nullptr},
      {"http://accounts.google.com/", kSubFrame, true, nullptr},
      // Without a click, only the top-level page may send the user to the browser: frames may not. A
      // frame not known yet goes on, to be judged again once the platform names it.
      {"https://api.zunivela.com.br/v1/acesso/google", kSubFrame, false, nullptr},
      {"https://accounts.google.com/o", kSubFrame, false, nullptr},
      {"https://api.zunivela.com.br/v1/acesso/google", kUnknownFrame, true, nullptr},
      {"https://accounts.google.com/o", kUnknownFrame, true, nullptr},
      // The window stays on the local pages and the service's site, and may move between its hosts.
      {"app://localhost/index.html", kMainFrame, true, nullptr},
      {"https://api.zunivela.com.br/zodozu/", kMainFrame, true, nullptr},
      {"https://api.zunivela.com.br/v1/acesso/trocar-codigo?codigo=abc", kMainFrame, true, nullptr},
      {"https://painel.zunivela.com.br/x", kMainFrame, true, nullptr},
      {"https://zunivela.com.br/", kMainFrame, true, nullptr},
      {"blob:https://api.zunivela.com.br/5f0c3f4e-0d7e-4f43-9d8a-1b0b2b0f6a11", kMainFrame, true, nullptr},
      {"blob:https://painel.zunivela.com.br/x", kMainFrame, true, nullptr},
      {"blob:https://evil.example/x", kMainFrame, false, nullptr},
      {"blob:blob:https://api.zunivela.com.br/x", kMainFrame, false, nullptr},
      // Elsewhere on the web, the top-level page opens in the browser instead, click or not; anything
      // else is cancelled.
      {"https://zunivela.com.br.evil.example/", kMainFrame, false, "https://zunivela.com.br.evil.example/"},
      {"https://evilzunivela.com.br/", kMainFrame, false, "https://evilzunivela.com.br/"},
      {"http://api.zunivela.com.br/zodozu/", kMainFrame, false, "http://api.zunivela.com.br/zodozu/"},
      {"https://evil.example/", kMainByUser, false, "https://evil.example/"},
      {"https://evil.example/", kMainFrame, false, "https://evil.example/"},
      {"mailto:a@b.example", kMainByUser, false, nullptr},
      {"file:///etc/passwd", kMainByUser, false, nullptr},
      {"about:blank", kMainFrame, false, nullptr},
      {"data:text/html,x", kMainFrame, false, nullptr},
      {"app://localhost.evil/x", kMainFrame, false, nullptr},
      // Frames inside the page are not the window: they go where they like.
      {"https://ads.example/frame", kSubFrame, true, nullptr},
      {"https://ads.example/frame", kUnknownFrame, true, nullptr},
      {"about:srcdoc", kUnknownFrame, true, nullptr},
      // A new window never opens here; what the user asked for goes to the browser.
      {"https://news.example/a", kNewWindow, false, "https://news.example/a"},
      {"mailto:a@b.example", kNewWindow, false, "mailto:a@b.example"},
      {"tel:+5511999999999", kNewWindow, false, "tel:+5511999999999"},
      {"https://api.zunivela.com.br/zodozu/ajuda", kNewWindow, false,
       "https://api.zunivela.com.br/zodozu/ajuda"},
      {"https://api.zunivela.com.br/v1/acesso/google?x", kNewWindow, false, kMarked, true},
      {"file:///etc/passwd", kNewWindow, false, nullptr},
      {"zunivela-painel://auth?codigo=1", kNewWindow, false, nullptr},
      {"https://news.example/a", kNewWindowBySc, false, nullptr},
  };
  for (const auto& c : cases) {
    auto target = url::parse(c.input);
    ASSERT_TRUE(target) << c.input;
    auto decision = zodozu::decide_navigation(request_of(*target, c.how), kSites);
    EXPECT_EQ(decision.allow, c.allow) << c.input << " how " << c.how;
    EXPECT_EQ(decision.open_in_browser.value_or("<none>"), c.opened ? c.opened : "<none>")
        << c.input << " how " << c.how;
    EXPECT_EQ(decision.starts_sign_in, c.sign_in) << c.input << " how " << c.how;
  }
}

// A top-level move that a page of another site started, without the user, goes nowhere: not in the
// window, not to the browser. The service's pages, our own and unknown initiators are the page's.
TEST(NavigationPolicy, APageOfAnotherSiteCannotMoveTheWindowWithoutTheUser) {
  struct InitiatorCase {
    const char* input;
    const char* initiator;
    bool by_user;
    bool allow;
    bool opened;
  };
  const InitiatorCase cases[] = {
      {"https://api.zunivela.com.br/zodozu/?ad=1", "https://ads.example", false, false, false},
      {"https://api.zunivela.com.br/dl?f=1", "http://api.zunivela.com.br", false, false, false},
      {"https://api.zunivela.com.br/v1/acesso/google", "https://ads.example", false, false, false},
      {"https://accounts.google.com/o", "https://ads.example", false, false, false},
      {"https://evil.example/", "https://ads.example", false, false, false},
      {"https://api.zunivela.com.br/zodozu/", "null", false, false, false},
      // The user's click in that page is the user's.
      {"https://api.zunivela.com.br/zodozu/?ad=1", "https://ads.example", true, true, false},
      {"https://evil.example/", "https://ads.example", true, false, true},
      // The page's own moves.
      {"https://api.zunivela.com.br/zodozu/?x", "https://api.zunivela.com.br", false, true, false},
      {"https://api.zunivela.com.br/zodozu/?x", "https://painel.zunivela.com.br", false, true, false},
      {"https://api.zunivela.com.br/zodozu/", "app://localhost", false, true, false},
      {"https://api.zunivela.com.br/zodozu/", "", false, true, false},
      {"https://api.zunivela.com.br/v1/acesso/google", "https://api.zunivela.com.br", false, false, true},
  };
  for (const auto& c : cases) {
    auto target = url::parse(c.input);
    ASSERT_TRUE(target) << c.input;
    webshell::NavigationRequest request{*target, Frame::kMain, c.by_user, false, c.initiator};
    auto decision = zodozu::decide_navigation(request, kSites);
    EXPECT_EQ(decision.allow, c.allow) << c.input << " from " << c.initiator;
    EXPECT_EQ(decision.open_in_browser.has_value(), c.opened) << c.input << " from " << c.initiator;
  }
  // Frames are not the window: a frame of another site may move itself.
  auto frame_target = url::parse("https://ads.example/next");
  EXPECT_TRUE(
      zodozu::decide_navigation({*frame_target, Frame::kSub, false, false, "https://ads.example"}, kSites)
          .allow);
}

// The service may start a sign-in at the start path or below it, on any host of its site.
TEST(NavigationPolicy, SignInStartVariantsOnTheServicesSite) {
  const std::pair<const char*, const char*> starts[] = {
      {"https://api.zunivela.com.br/v1/acesso/google/",
       "https://api.zunivela.com.br/v1/acesso/google/?volta=zodozu-desktop"},
      {"https://api.zunivela.com.br/v1/acesso/google/entrar?p=1#x",
       "https://api.zunivela.com.br/v1/acesso/google/entrar?volta=zodozu-desktop#x"},
      {"https://login.zunivela.com.br/v1/acesso/google",
       "https://login.zunivela.com.br/v1/acesso/google?volta=zodozu-desktop"},
      {"https://zunivela.com.br/v1/acesso/google/a/b",
       "https://zunivela.com.br/v1/acesso/google/a/b?volta=zodozu-desktop"},
  };
  for (auto [input, opened] : starts) {
    auto target = url::parse(input);
    ASSERT_TRUE(target) << input;
    auto decision = zodozu::decide_navigation(request_of(*target, kMainByUser), kSites);
    EXPECT_FALSE(decision.allow) << input;
    EXPECT_TRUE(decision.starts_sign_in) << input;
    EXPECT_EQ(decision.open_in_browser.value_or("<none>"), opened) << input;
  }
  // Not the start: a longer last name, the return path below it, another site, another scheme.
  for (const char* input :
       {"https://api.zunivela.com.br/v1/acesso/googlex", "https://api.zunivela.com.br/v1/acesso/google/volta",
        "https://api.zunivela.com.br/v1/acesso/google/x?next=/volta",
        "https://evil.example/v1/acesso/google/", "https://zunivela.com.br.evil.example/v1/acesso/google/",
        "http://api.zunivela.com.br/v1/acesso/google/"}) {
    auto target = url::parse(input);
    ASSERT_TRUE(target) << input;
    EXPECT_FALSE(zodozu::decide_navigation(request_of(*target, kMainByUser), kSites).starts_sign_in) << input;
  }
}

TEST(NavigationPolicy, AnIpServiceIsItsOwnSite) {
  constexpr zodozu::NavigationSites local{"http://127.0.0.1:47310", "127.0.0.1",
                                          "https://accounts.google.com", "app://localhost"};
  for (auto [input, same] : {std::pair{"http://127.0.0.1:47310/zodozu/", true},
                             {"http://127.0.0.1:9/x", true},
                             {"http://localhost:47310/zodozu/", false},
                             {"http://127.0.0.10/", false},
                             {"https://127.0.0.1:47310/", false}}) {
    auto target = url::parse(input);
    ASSERT_TRUE(target) << input;
    EXPECT_EQ(zodozu::on_service_site(*target, local), same) << input;
  }
}

TEST(NavigationPolicy, BrowserLaunchesFromOneWindowAreLimited) {
  using namespace std::chrono_literals;
  zodozu::BrowserLaunchLimit limit(1s);
  zodozu::BrowserLaunchLimit::Clock::time_point start{};
  EXPECT_TRUE(limit.take(start + 10s));
  EXPECT_FALSE(limit.take(start + 10s));
  EXPECT_FALSE(limit.take(start + 10s + 999ms));
  EXPECT_TRUE(limit.take(start + 11s));
  EXPECT_FALSE(limit.take(start + 11s + 500ms));
}
