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

// How a navigation reaches the policy: its frame, the user's part, and who started it as far as
// the platform says.
enum How {
  kMainFrame,      // the top-level page, started by its own page (a script, a redirect, the hand-off)
  kMainByUser,     // the same, by a click
  kMainUnplaced,   // the top-level page, by a document the platform cannot place, no click
  kMainByOther,    // the top-level page, by another site's document (an advert's frame), no click
  kMainOtherUser,  // the same, the user's click in that document
  kUnknownFrame,   // a frame the platform cannot name yet, no user action (WebKitGTK before the request)
  kUnknownByUser,  // the same, by a click
  kSubFrame,       // a frame inside the page, started by a document the platform cannot place
  kSubOwnByUser,   // a frame, started by the service's own document, by a click
  kNewWindow,      // target "_blank" or window.open(), by a click, its document not placed
  kNewWindowBySc,  // window.open() from a script, no user action
  kRecovering,     // the top-level page's own, as the window comes back from a lost one-time load
};

webshell::NavigationRequest request_of(const url::Url& target, How how) {
  using enum webshell::Initiator;
  switch (how) {
    case kMainFrame:
      return {target, Frame::kMain, false, false, kOwnPage};
    case kMainByUser:
      return {target, Frame::kMain, true, false, kOwnPage};
    case kMainUnplaced:
      return {target, Frame::kMain, false, false, kUnknown};
    case kMainByOther:
      return {target, Frame::kMain, false, false, kOtherPage};
    case kMainOtherUser:
      return {target, Frame::kMain, true, false, kOtherPage};
    case kUnknownFrame:
      return {target, Frame::kUnknown, false, false};
    case kUnknownByUser:
      return {target, Frame::kUnknown, true, false};
    case kSubFrame:
      return {target, Frame::kSub, false, false};
    case kSubOwnByUser:
      return {target, Frame::kSub, true, false, kOwnPage};
    case kNewWindow:
      return {target, Frame::kUnknown, true, true};
    case kNewWindowBySc:
      return {target, Frame::kUnknown, false, true};
    case kRecovering:
      return {target, Frame::kMain, false, false, kShell, true};
  }
  return {target};
}

struct Case {
  const char* input;
  How how;
  bool allow;
  const char* opened;  // null: nothing goes to the browser
  bool sign_in = false;
  bool ask = false;  // the browser opens only on the user's click in the window's notice
};

constexpr const char* kMarked = "https://api.zunivela.com.br/v1/acesso/google?volta=zodozu-desktop";
constexpr const char* kStart = "https://api.zunivela.com.br/v1/acesso/google";

}  // namespace

TEST(NavigationPolicy, DecisionTable) {
  const Case cases[] = {
      // The sign-in start on the service: query replaced by the return marker, fragment kept.
      {"https://api.zunivela.com.br/v1/acesso/google?a=1&b=2#frag", kMainByUser, false,
       "https://api.zunivela.com.br/v1/acesso/google?volta=zodozu-desktop#frag", true},
      {kStart, kMainFrame, false, kMarked, true},
      {"https://api.zunivela.com.br/v1/acesso/google?volta=zodozu-desktop&x=1", kMainByUser, false, kMarked,
       true},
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
      // A sign-in nobody certain started: asked of the user, never opened on its own. A frame's, an
      // advert's, one from a document the platform cannot place, a new window it cannot place, and
      // one as the window comes back from a sign-in it lost.
      {kStart, kSubFrame, false, kMarked, true, true},
      {kStart, kMainByOther, false, kMarked, true, true},
      {kStart, kMainOtherUser, false, kMarked, true, true},
      {kStart, kMainUnplaced, false, kMarked, true, true},
      {"https://api.zunivela.com.br/v1/acesso/google?x", kNewWindow, false, kMarked, true, true},
      {kStart, kRecovering, false, kMarked, true, true},
      // The service's own frame, by the user's click, is certain.
      {kStart, kSubOwnByUser, false, kMarked, true},
      // Google's account origin, exactly: handed over unchanged.
      {"HTTPS://ACCOUNTS.GOOGLE.COM/signin?x=1", kMainFrame, false, "https://accounts.google.com/signin?x=1"},
      {"https://accounts.google.com:443/o", kMainByUser, false, "https://accounts.google.com/o"},
      {"https://accounts.google.com/o", kMainOtherUser, false, "https://accounts.google.com/o"},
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
      // Without a click, only the top-level page's own navigation goes to Google's pages: a frame's
      // or another site's is cancelled quietly, and one nobody can place is asked of the user. Where the
      // frame is not known
      // yet, it goes on, to be judged again once the platform names it (a click too: it is the
      // frame that decides).
      {"https://accounts.google.com/o", kSubFrame, false, nullptr},
      {"https://accounts.google.com/o", kMainByOther, false, nullptr},
      {"https://accounts.google.com/o", kMainUnplaced, false, "https://accounts.google.com/o", false, true},
      {kStart, kUnknownFrame, true, nullptr},
      {kStart, kUnknownByUser, true, nullptr},
      {"https://accounts.google.com/o", kUnknownFrame, true, nullptr},
      {"https://accounts.google.com/o", kUnknownByUser, true, nullptr},
      // The window stays on the local pages and the service's site, and may move between its hosts.
      {"app://localhost/index.html", kMainFrame, true, nullptr},
      {"https://api.zunivela.com.br/zodozu/", kMainFrame, true, nullptr},
      {"https://api.zunivela.com.br/zodozu/", kMainUnplaced, true, nullptr},
      {"https://painel.zunivela.com.br/x", kMainFrame, true, nullptr},
      {"https://zunivela.com.br/", kMainFrame, true, nullptr},
      {"blob:https://api.zunivela.com.br/5f0c3f4e-0d7e-4f43-9d8a-1b0b2b0f6a11", kMainFrame, true, nullptr},
      {"blob:https://painel.zunivela.com.br/x", kMainFrame, true, nullptr},
      {"blob:https://evil.example/x", kMainFrame, false, nullptr},
      {"blob:blob:https://api.zunivela.com.br/x", kMainFrame, false, nullptr},
      // A page of another site cannot move the window without the user: not in the window, not to
      // the browser. The user's click in it is the user's.
      {"https://api.zunivela.com.br/zodozu/?ad=1", kMainByOther, false, nullptr},
      {"https://api.zunivela.com.br/zodozu/?ad=1", kMainOtherUser, true, nullptr},
      {"https://evil.example/", kMainByOther, false, nullptr},
      {"https://evil.example/", kMainOtherUser, false, "https://evil.example/"},
      // Elsewhere on the web, the top-level page opens in the browser instead when its own page or
      // the user asked; one nobody can place is asked of the user; anything else is cancelled.
      {"https://zunivela.com.br.evil.example/", kMainFrame, false, "https://zunivela.com.br.evil.example/"},
      {"https://evilzunivela.com.br/", kMainFrame, false, "https://evilzunivela.com.br/"},
      {"http://api.zunivela.com.br/zodozu/", kMainFrame, false, "http://api.zunivela.com.br/zodozu/"},
      {"https://evil.example/", kMainByUser, false, "https://evil.example/"},
      {"https://evil.example/", kMainFrame, false, "https://evil.example/"},
      {"https://evil.example/", kMainUnplaced, false, "https://evil.example/", false, true},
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
    EXPECT_EQ(decision.ask, c.ask) << c.input << " how " << c.how;
  }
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
