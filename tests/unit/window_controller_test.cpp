#include "window_controller.h"

#include <gtest/gtest.h>
#include <url/url.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "stand_in_platform.h"

namespace {

using namespace std::chrono_literals;
using webshell::Frame;
using webshell::Initiator;
using webshell::NavigationRequest;
using webshell::detail::NavigationFacts;
using webshell::detail::Starter;
using webshell::detail::WindowController;
using webshell::testing::StandInPlatform;
using webshell::testing::StandInWindow;
using webshell::testing::StandInWindowRecord;

constexpr char kIntro[] = "app://localhost/index.html";
constexpr char kPanel[] = "https://p.test/zodozu/";
constexpr char kExchange[] = "https://p.test/troca";

struct Asked {
  std::string target;
  Frame frame;
  bool by_user;
  Initiator initiator = Initiator::kUnknown;
  bool recovering = false;
  bool operator==(const Asked&) const = default;
};

NavigationFacts in_frame(bool main_frame) { return {.frame = main_frame ? Frame::kMain : Frame::kSub}; }

// A window on the stand-in platform whose policy records what it was asked, refuses one host, and
// refuses another only once it knows the top-level page is going there. The top-level page may
// show the local pages and p.test.
struct Fixture {
  explicit Fixture(webshell::Notice retrying = {}, webshell::Notice elsewhere = {})
      : config{
            .label = "main",
            .url = kIntro,
            .navigation_policy = [this](const NavigationRequest& request) -> webshell::NavigationVerdict {
              asked.push_back({request.target.href(), request.frame, request.user_initiated,
                               request.initiator, request.recovering});
              if (request.target.hostname() == "refused.test") return false;
              if (request.target.hostname() == "ask.test" && request.frame != Frame::kUnknown)
                return {false, webshell::Question{{"Entrar?", "Entrar", "Fechar"}, [this] { ++confirmed; }}};
              return request.frame != Frame::kMain || request.target.hostname() != "browser.test";
            },
            .may_show =
                [](const url::Url& target) {
                  return target.scheme() == "app" || target.hostname() == "p.test";
                },
            .home_url = kPanel,
            .retrying_notice = std::move(retrying),
            .elsewhere_notice = std::move(elsewhere),
        } {}

  StandInPlatform platform;
  std::shared_ptr<StandInWindowRecord> record = std::make_shared<StandInWindowRecord>();
  StandInWindow window{record};
  std::vector<Asked> asked;
  int confirmed = 0;  // questions the user answered with a click
  webshell::WindowConfig config;
  WindowController controller{platform, window, config, {kExchange}};

  std::vector<long long> waiting_delays() const {
    std::vector<long long> delays;
    for (const auto& timer : platform.clock.waiting()) delays.push_back(timer->delay.count());
    return delays;
  }

  // The shell loads `target` (or the page on screen goes there), the top-level page starts (named
  // by the platform, or not), and fails.
  void failed_load(const std::string& target, bool by_shell = true, NavigationFacts facts = {},
                   bool named = true) {
    if (by_shell) controller.shell_loads(target);
    ASSERT_TRUE(controller.navigation_requested(target, facts));
    if (named) {
      ASSERT_TRUE(controller.main_frame_started(target));
    }
    controller.load_failed(target);
  }
};

TEST(WindowController, RetriesTheShellsFailedLoadWhileVisibleAndStopsOnCommit) {
  Fixture f;
  f.failed_load(kPanel);
  EXPECT_EQ(f.waiting_delays(), std::vector<long long>{2000});
  ASSERT_TRUE(f.platform.clock.fire_next());
  ASSERT_EQ(f.record->scripts, std::vector<std::string>{R"(location.replace("https://p.test/zodozu/"))"});
  EXPECT_TRUE(f.waiting_delays().empty());  // the next attempt waits for the load's own outcome

  f.failed_load(kPanel, /*by_shell=*/false);  // the attempt the retry started failed too: the wait doubles
  EXPECT_EQ(f.waiting_delays(), std::vector<long long>{4000});
  f.controller.committed(kPanel);
  EXPECT_TRUE(f.waiting_delays().empty());
  f.platform.clock.network_back();
  EXPECT_EQ(f.record->scripts.size(), 1u);  // nothing pending any more

  f.failed_load(kPanel);  // a new failure starts over
  EXPECT_EQ(f.waiting_delays(), std::vector<long long>{2000});
}

// Only the shell's own loads come back: its start page's hand-off, its loads and their redirects,
// as GET. A page's own navigation, a frame's push of the window or a form sent with POST is not
// replayed.
TEST(WindowController, RetriesOnlyTheShellsOwnGetLoads) {
  struct Case {
    const char* name;
    const char* shown;  // the page on screen when the load starts
    bool by_shell;
    bool get;
    bool retried;
  };
  const Case cases[] = {
      {"the shell's load", kPanel, true, true, true},
      {"the start page's hand-off", kIntro, false, true, true},
      {"the start page's form sent with POST", kIntro, false, false, false},
      {"the panel's own navigation", kPanel, false, true, false},
      {"a form the panel sent with POST", kPanel, false, false, false},
  };
  for (const auto& c : cases) {
    for (bool named : {true, false}) {  // a load in a process of its own fails before it is named
      Fixture f;
      f.controller.committed(c.shown);
      f.failed_load("https://p.test/outra", c.by_shell, {.get = c.get}, named);
      EXPECT_EQ(f.waiting_delays().size(), c.retried ? 1u : 0u) << c.name << (named ? "" : ", not named");
    }
  }
  // One that fails before it is named is judged then as the top-level page's.
  Fixture unnamed;
  unnamed.controller.committed(kIntro);
  unnamed.failed_load("https://browser.test/x", false, {}, false);
  EXPECT_EQ(unnamed.asked.back(),
            (Asked{"https://browser.test/x", Frame::kMain, false, Initiator::kOwnPage}));
  EXPECT_TRUE(unnamed.waiting_delays().empty());

  // A redirect of the shell's load that fails brings back where the load began.
  Fixture f;
  f.record->uri = kPanel;
  f.controller.shell_loads("https://p.test/entrada?c=1");
  ASSERT_TRUE(f.controller.navigation_requested("https://p.test/entrada?c=1", {}));
  ASSERT_TRUE(f.controller.main_frame_started("https://p.test/entrada?c=1"));
  ASSERT_TRUE(f.controller.main_frame_redirected("https://p.test/zodozu/"));
  f.controller.load_failed("https://p.test/zodozu/");
  ASSERT_TRUE(f.platform.clock.fire_next());
  EXPECT_EQ(f.record->scripts, std::vector<std::string>{R"(location.replace("https://p.test/entrada?c=1"))"});
}

TEST(WindowController, HiddenOrMinimisedWindowChecksBackWithoutCountingAFailure) {
  for (auto hide : {+[](StandInWindowRecord& r) { r.state.visible = false; },
                    +[](StandInWindowRecord& r) { r.state.minimised = true; }}) {
    Fixture f;
    hide(*f.record);
    f.failed_load(kPanel);
    f.failed_load(kPanel);  // two failures in a row: 4 s
    EXPECT_EQ(f.waiting_delays(), std::vector<long long>{4000});
    ASSERT_TRUE(f.platform.clock.fire_next());
    EXPECT_TRUE(f.record->scripts.empty());
    EXPECT_EQ(f.waiting_delays(), std::vector<long long>{2000});  // checks back shortly
    ASSERT_TRUE(f.platform.clock.fire_next());
    EXPECT_EQ(f.waiting_delays(), std::vector<long long>{2000});

    f.record->state = StandInWindowRecord{}.state;  // shown again
    ASSERT_TRUE(f.platform.clock.fire_next());
    EXPECT_EQ(f.record->scripts.size(), 1u);
  }
}

TEST(WindowController, NetworkBackRetriesAtOnceOnlyWhatIsPending) {
  Fixture f;
  f.platform.clock.network_back();
  f.failed_load(kIntro);  // local pages come back on their own
  f.failed_load("about:blank");
  f.platform.clock.network_back();
  EXPECT_TRUE(f.record->scripts.empty());
  EXPECT_TRUE(f.waiting_delays().empty());

  f.failed_load(kPanel);
  f.platform.clock.network_back();
  EXPECT_EQ(f.record->scripts.size(), 1u);
  EXPECT_TRUE(f.waiting_delays().empty());  // the timer that was set goes with the attempt
}

TEST(WindowController, DroppedControllerLeavesNoTimerOrWatchBehind) {
  StandInPlatform platform;
  auto record = std::make_shared<StandInWindowRecord>();
  StandInWindow window{record};
  {
    WindowController controller{platform, window, {.url = kIntro}};
    controller.shell_loads(kPanel);
    (void)controller.navigation_requested(kPanel, {});
    (void)controller.main_frame_started(kPanel);
    controller.load_failed(kPanel);
    controller.web_process_terminated();
  }
  EXPECT_FALSE(platform.clock.fire_next());
  platform.clock.network_back();
  EXPECT_TRUE(record->scripts.empty());
}

TEST(WindowController, NavigationsAreJudgedAndNewWindowsNeverOpen) {
  Fixture f;
  EXPECT_TRUE(f.controller.navigation_requested(kPanel, {Frame::kUnknown, true, false}));
  EXPECT_FALSE(f.controller.navigation_requested("https://refused.test/", {Frame::kUnknown, true, false}));
  EXPECT_FALSE(f.controller.navigation_requested(kPanel, {Frame::kUnknown, true, true}));
  EXPECT_FALSE(f.controller.navigation_requested("not a url", {}));
  EXPECT_EQ(f.asked.size(), 3u);  // the policy heard of the new-window request, not of the unparsable one
}

// Where the platform cannot name the frame, a navigation the policy lets go on is judged again as
// the top-level page's when its request is reported as one, or it is redirected; a "no" stops it.
// The shell's own loads are the top-level page's from the start and are asked once.
TEST(WindowController, TheTopLevelPageIsJudgedOnceItIsKnown) {
  Fixture f;
  f.controller.committed(kPanel);
  ASSERT_TRUE(f.controller.navigation_requested("https://browser.test/a", {}));
  EXPECT_TRUE(f.controller.main_frame_started(kPanel));  // WebKitGTK names the page still shown
  EXPECT_FALSE(f.controller.request_made("https://browser.test/a",
                                         {.frame = Frame::kMain, .starter = Starter::kCrossSite}));
  EXPECT_EQ(f.asked.back(), (Asked{"https://browser.test/a", Frame::kMain, false}));

  ASSERT_TRUE(f.controller.navigation_requested(kPanel, {}));
  ASSERT_TRUE(f.controller.request_made(kPanel, {.frame = Frame::kMain, .starter = Starter::kSameOrigin}));
  EXPECT_FALSE(f.controller.main_frame_redirected("https://browser.test/b"));
  EXPECT_EQ(f.asked.back(), (Asked{"https://browser.test/b", Frame::kMain, false, Initiator::kOwnPage}));

  f.asked.clear();
  f.controller.shell_loads("https://browser.test/c");
  EXPECT_FALSE(f.controller.navigation_requested("https://browser.test/c", {}));
  f.controller.shell_loads(kPanel);
  EXPECT_TRUE(f.controller.navigation_requested(kPanel, {}));
  EXPECT_TRUE(f.controller.main_frame_started(kPanel));
  EXPECT_TRUE(f.controller.response_allowed(kPanel, in_frame(true)));
  EXPECT_EQ(f.asked, (std::vector<Asked>{{"https://browser.test/c", Frame::kMain, false, Initiator::kShell},
                                         {kPanel, Frame::kMain, false, Initiator::kShell}}));
}

// Who started a navigation, told to the policy as the platform says it: how the starting document
// stands to the target (WebKitGTK's Sec-Fetch-Site) or its origin (macOS). A document of another
// site, or one with no origin (a data: or sandboxed frame, another site's blob:), is never taken for
// the page's own; while the shell's own page is on screen, every document is the shell's.
TEST(WindowController, TheInitiatorIsWhatThePlatformSays) {
  struct Case {
    const char* shown;
    const char* target;
    NavigationFacts facts;
    Initiator told;
  };
  const Case cases[] = {
      {kPanel, "https://p.test/a", {.starter = Starter::kSameOrigin}, Initiator::kOwnPage},
      {kPanel, "https://p.test/a", {.starter = Starter::kSameSite}, Initiator::kOwnPage},
      {kPanel, "https://p.test/a", {.starter = Starter::kCrossSite}, Initiator::kOtherPage},
      {kPanel, "https://p.test/a", {.starter = Starter::kShell}, Initiator::kShell},
      {kPanel, "https://p.test/a", {}, Initiator::kUnknown},
      {kPanel, "https://away.test/", {.starter = Starter::kSameSite}, Initiator::kOtherPage},
      {kPanel, "https://away.test/", {.starter = Starter::kCrossSite}, Initiator::kUnknown},
      {kIntro, "https://p.test/a", {.starter = Starter::kCrossSite}, Initiator::kOwnPage},
      {kIntro, "https://away.test/", {}, Initiator::kOwnPage},
      {kPanel, "https://p.test/a", {.initiator_origin = "https://p.test"}, Initiator::kOwnPage},
      {kPanel, "https://p.test/a", {.initiator_origin = "https://ads.test"}, Initiator::kOtherPage},
      {kPanel, "https://p.test/a", {.initiator_origin = "null"}, Initiator::kOtherPage},
      {kPanel, "https://p.test/a", {.initiator_origin = "app://localhost"}, Initiator::kOwnPage},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.controller.committed(c.shown);
    NavigationFacts facts = c.facts;
    facts.frame = Frame::kSub;
    (void)f.controller.navigation_requested(c.target, facts);
    ASSERT_FALSE(f.asked.empty());
    EXPECT_EQ(f.asked.back().initiator, c.told) << c.shown << " -> " << c.target;
  }
  const std::pair<const char*, Starter> sites[] = {
      {"none", Starter::kShell},         {"same-origin", Starter::kSameOrigin},
      {"same-site", Starter::kSameSite}, {"cross-site", Starter::kCrossSite},
      {"", Starter::kUnknown},           {"Same-Origin", Starter::kUnknown}};
  for (auto [value, starter] : sites)
    EXPECT_EQ(webshell::detail::starter_of_fetch_site(value), starter) << value;
}

// A redirect is the server's answer to the load it belongs to, and carries who started that load.
// Once a load is refused (its sign-in sent to the browser, say), the redirects the server still
// answers with are refused without asking again: the browser gets one tab, not two.
TEST(WindowController, RedirectsCarryTheirLoadsStart) {
  Fixture f;
  f.controller.committed(kPanel);
  ASSERT_TRUE(f.controller.navigation_requested("https://p.test/sair", {}));
  ASSERT_TRUE(f.controller.request_made("https://p.test/sair",
                                        {.frame = Frame::kMain, .starter = Starter::kSameOrigin}));
  // The redirect's own headers say cross-site (the chain passed another site): the load's start counts.
  EXPECT_TRUE(f.controller.navigation_requested(
      "https://p.test/outra", {.frame = Frame::kMain, .redirect = true, .starter = Starter::kCrossSite}));
  EXPECT_EQ(f.asked.back(), (Asked{"https://p.test/outra", Frame::kMain, false, Initiator::kOwnPage}));

  ASSERT_TRUE(f.controller.navigation_requested("https://browser.test/entrar", {}));
  ASSERT_FALSE(f.controller.request_made("https://browser.test/entrar",
                                         {.frame = Frame::kMain, .starter = Starter::kSameOrigin}));
  auto asked = f.asked.size();
  EXPECT_FALSE(f.controller.navigation_requested("https://accounts.test/o",
                                                 {.frame = Frame::kMain, .redirect = true}));
  EXPECT_FALSE(
      f.controller.request_made("https://accounts.test/o", {.frame = Frame::kMain, .redirect = true}));
  EXPECT_FALSE(f.controller.main_frame_redirected("https://accounts.test/o"));
  EXPECT_EQ(f.asked.size(), asked);

  // A new load starts afresh, even to the address refused a moment ago (the user asks again).
  EXPECT_TRUE(f.controller.navigation_requested("https://browser.test/entrar", {}));
  EXPECT_FALSE(f.controller.request_made("https://browser.test/entrar",
                                         {.frame = Frame::kMain, .starter = Starter::kSameOrigin}));
  EXPECT_EQ(f.asked.size(), asked + 2);
}

// Where the policy asks, the user's one click decides: the question is the window's own notice,
// its action runs once, and a page that keeps asking gets one notice. On the shell's own page the
// question cannot be closed, since it is the way on.
TEST(WindowController, QuestionsAreTheUsersToAnswer) {
  Fixture f;
  f.controller.committed(kPanel);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(f.controller.navigation_requested("https://ask.test/x", {}));
    EXPECT_FALSE(f.controller.request_made("https://ask.test/x", {.frame = Frame::kMain}));
  }
  ASSERT_TRUE(f.record->notice);
  EXPECT_EQ(f.record->notice->text, "Entrar?");
  EXPECT_EQ(f.record->notices_shown, 1);
  EXPECT_EQ(f.confirmed, 0);
  f.record->notice_chosen();
  EXPECT_EQ(f.confirmed, 1);
  EXPECT_FALSE(f.record->notice);

  Fixture own;
  own.controller.committed(kIntro);
  (void)own.controller.navigation_requested("https://ask.test/x", {.frame = Frame::kMain});
  ASSERT_TRUE(own.record->notice);
  EXPECT_EQ(own.record->notice->close, "");
  own.controller.committed(kPanel);  // asked about a page that went
  EXPECT_FALSE(own.record->notice);
}

// Addresses only the shell loads: no page, frame or script reaches one; the shell's own load does,
// once. A history move back to it (its headers say "none", as the shell's did) is refused too.
TEST(WindowController, OnlyTheShellLoadsItsOneTimeAddresses) {
  const std::string code = std::string(kExchange) + "?codigo=abc";
  Fixture f;
  f.controller.committed(kPanel);
  for (auto frame : {Frame::kUnknown, Frame::kMain, Frame::kSub})
    EXPECT_FALSE(f.controller.navigation_requested(code, {.frame = frame})) << static_cast<int>(frame);
  EXPECT_FALSE(f.controller.navigation_requested(std::string(kExchange) + "%2F?codigo=x", {}));
  EXPECT_FALSE(f.controller.navigation_requested("https://p.test//troca?codigo=x", {}));
  EXPECT_TRUE(f.asked.empty());  // refused before any policy

  f.controller.shell_loads(code);
  ASSERT_TRUE(f.controller.navigation_requested(code, {}));
  ASSERT_TRUE(f.controller.main_frame_started(code));
  EXPECT_TRUE(f.controller.request_made(code, {.frame = Frame::kMain, .starter = Starter::kShell}));
  f.controller.committed("https://p.test/zodozu/");
  EXPECT_FALSE(f.controller.navigation_requested(code, {.starter = Starter::kShell}));

  // The page's own navigation to the very address the shell is about to load is the page's.
  Fixture raced;
  raced.controller.committed(kPanel);
  raced.controller.shell_loads(code);
  ASSERT_TRUE(raced.controller.navigation_requested(code, {}));
  EXPECT_FALSE(raced.controller.request_made(code, {.frame = Frame::kMain, .starter = Starter::kSameOrigin}));
}

// A one-time load is never sent twice: when its page dies or its load fails, the window goes home
// instead (the service knows whether the session is set), and tells the policy it is recovering, so
// a sign-in the home page asks for is the user's to start again.
TEST(WindowController, AOneTimeLoadIsNeverRepeated) {
  const std::string code = std::string(kExchange) + "?codigo=abc";
  for (bool crash : {true, false}) {
    Fixture f;
    f.controller.committed(kPanel);
    f.controller.shell_loads(code);
    ASSERT_TRUE(f.controller.navigation_requested(code, {}));
    ASSERT_TRUE(f.controller.main_frame_started(code));
    if (crash) {
      f.controller.web_process_terminated();
    } else {
      f.controller.load_failed(code);
    }
    EXPECT_EQ(f.record->loads, std::vector<std::string>{kPanel}) << crash;
    while (f.platform.clock.fire_next()) {
    }
    EXPECT_EQ(f.record->scripts, std::vector<std::string>{}) << crash;
    ASSERT_TRUE(f.controller.navigation_requested(kPanel, {}));
    ASSERT_TRUE(f.controller.main_frame_started(kPanel));
    (void)f.controller.navigation_requested("https://ask.test/entrar",
                                            {.frame = Frame::kMain, .redirect = true});
    EXPECT_TRUE(f.asked.back().recovering) << crash;
    EXPECT_EQ(f.asked.back().initiator, Initiator::kShell) << crash;  // the home load's redirect
    f.controller.committed(kPanel);
    (void)f.controller.navigation_requested("https://p.test/x", {.frame = Frame::kMain});
    EXPECT_FALSE(f.asked.back().recovering) << crash;
  }
}

// A response is judged with the frame WebKitGTK names then, and the user's part of the navigation
// that led to it: the latest of that address, among the last eight let through.
TEST(WindowController, ResponsesAreJudgedWithTheUserPartOfTheirNavigation) {
  Fixture f;
  (void)f.controller.navigation_requested("https://p.test/a", {Frame::kUnknown, true, false});
  (void)f.controller.navigation_requested("https://p.test/b", {Frame::kUnknown, false, false});
  (void)f.controller.navigation_requested("https://p.test/a", {Frame::kUnknown, false, false});
  (void)f.controller.navigation_requested("https://p.test/c", {Frame::kUnknown, true, false});
  f.asked.clear();
  const std::tuple<const char*, bool, bool> cases[] = {{"https://p.test/a", true, false},
                                                       {"https://p.test/b", false, false},
                                                       {"https://p.test/c", true, true},
                                                       {"https://p.test/c", false, true},
                                                       {"https://p.test/never", true, false}};
  for (const auto& [target, main_frame, by_user] : cases) {
    EXPECT_TRUE(f.controller.response_allowed(target, in_frame(main_frame)));
    EXPECT_EQ(f.asked.back(), (Asked{target, main_frame ? Frame::kMain : Frame::kSub, by_user})) << target;
  }
  EXPECT_FALSE(f.controller.response_allowed("https://refused.test/", in_frame(true)));
  EXPECT_FALSE(f.controller.response_allowed("https://browser.test/", in_frame(true)));
  EXPECT_TRUE(f.controller.response_allowed("https://browser.test/", in_frame(false)));

  for (int i = 0; i < 8; ++i)
    (void)f.controller.navigation_requested("https://p.test/" + std::to_string(i),
                                            {Frame::kUnknown, false, false});
  (void)f.controller.response_allowed("https://p.test/c", in_frame(true));
  EXPECT_FALSE(f.asked.back().by_user);  // forgotten
}

// A top-level page the window may not show (about:blank from an advert's click, say) is left for
// the last page it could show, or the home address before any.
TEST(WindowController, ACommitThatMayNotBeShownGoesBack) {
  Fixture f;
  f.controller.committed("about:blank");
  EXPECT_EQ(f.record->loads, std::vector<std::string>{kPanel});
  f.controller.committed(kIntro);
  f.controller.committed("https://p.test/zodozu/#pedidos");
  f.controller.committed("https://away.test/");
  f.controller.committed("data:text/html,x");
  EXPECT_EQ(f.record->loads, (std::vector<std::string>{kPanel, "https://p.test/zodozu/#pedidos",
                                                       "https://p.test/zodozu/#pedidos"}));
  // A fourth within the minute waits for the retry's schedule, so a page cannot spin the window.
  f.controller.committed("about:blank");
  EXPECT_EQ(f.record->loads.size(), 3u);
  EXPECT_EQ(f.waiting_delays(), std::vector<long long>{2000});
  f.platform.clock.now += 61s;
  f.controller.committed("about:blank");
  EXPECT_EQ(f.record->loads.size(), 4u);
}

// After a few seconds without the page it waits for, the window says so over the page: while a
// failed load is tried again (its action tries at once), and while the start page stays because its
// navigation went to the browser (its action goes to the panel). Any page that commits ends it.
TEST(WindowController, WaitingNoticesAppearLateAndGoWithAPage) {
  const webshell::Notice retrying{"Tentando de novo", "Tentar agora"}, elsewhere{"No navegador", "Voltar"};
  Fixture f(retrying, elsewhere);
  f.failed_load(kPanel);
  EXPECT_EQ(f.waiting_delays(), (std::vector<long long>{2000, 4000}));
  ASSERT_TRUE(f.platform.clock.fire_next());  // the retry, which fails again
  f.failed_load(kPanel, /*by_shell=*/false);
  EXPECT_FALSE(f.record->notice);
  ASSERT_TRUE(f.platform.clock.fire_next());  // a few seconds on
  ASSERT_TRUE(f.record->notice);
  EXPECT_EQ(f.record->notice->text, "Tentando de novo");
  f.record->notice_chosen();
  EXPECT_EQ(f.record->scripts.size(), 2u);  // tried at once
  EXPECT_TRUE(f.record->notice);            // still waiting
  f.controller.committed(kPanel);
  EXPECT_FALSE(f.record->notice);
  EXPECT_TRUE(f.waiting_delays().empty());

  // The start page's hand-off went to the browser: the way back is the panel.
  Fixture away(retrying, elsewhere);
  away.controller.committed(kIntro);
  ASSERT_FALSE(away.controller.navigation_requested("https://browser.test/x", {Frame::kMain}));
  ASSERT_TRUE(away.platform.clock.fire_next());
  ASSERT_TRUE(away.record->notice);
  EXPECT_EQ(away.record->notice->action, "Voltar");
  away.record->notice_chosen();
  EXPECT_EQ(away.record->loads, std::vector<std::string>{kPanel});
  EXPECT_FALSE(away.record->notice);

  // On the panel a refused navigation leaves the panel to the user: nothing to say.
  Fixture on_panel(retrying, elsewhere);
  on_panel.controller.committed(kPanel);
  ASSERT_FALSE(on_panel.controller.navigation_requested("https://browser.test/x", {Frame::kMain}));
  EXPECT_TRUE(on_panel.waiting_delays().empty());

  // A page that commits before the few seconds are up: nothing shows.
  Fixture quick(retrying, elsewhere);
  quick.failed_load(kPanel);
  quick.controller.committed(kPanel);
  EXPECT_FALSE(quick.platform.clock.fire_next());
  EXPECT_FALSE(quick.record->notice);
}

// A page whose web process died comes back: the page it showed if the window may show it, the
// home address otherwise; a few times a minute at once, then on the retry's schedule while visible.
TEST(WindowController, ACrashedPageComesBack) {
  const std::pair<const char*, const char*> cases[] = {
      {kIntro, kIntro},
      {"https://p.test/zodozu/?aba=2", "https://p.test/zodozu/?aba=2"},
      {"about:blank", kPanel},
      {"https://away.test/", kPanel},
      {"", kPanel},
  };
  for (const auto& [shown, reloaded] : cases) {
    Fixture f;
    f.record->uri = shown;
    f.controller.web_process_terminated();
    EXPECT_EQ(f.record->loads, std::vector<std::string>{reloaded}) << shown;
  }

  Fixture f;
  f.record->uri = kPanel;
  for (int i = 0; i < 3; ++i) f.controller.web_process_terminated();
  EXPECT_EQ(f.record->loads.size(), 3u);
  f.record->state.minimised = true;
  f.controller.web_process_terminated();  // a page that crashes as it loads
  EXPECT_EQ(f.record->loads.size(), 3u);
  ASSERT_TRUE(f.platform.clock.fire_next());
  EXPECT_EQ(f.record->loads.size(), 3u);  // not while nobody can see it
  f.record->state.minimised = false;
  ASSERT_TRUE(f.platform.clock.fire_next());
  EXPECT_EQ(f.record->loads.size(), 4u);  // loaded anew: the dead page runs no script
  EXPECT_TRUE(f.record->scripts.empty());
}

// A reload asks again for what the page on screen is, unless that would send something twice: a
// one-time address's answer (only the shell loads those) gives way to the home address, a form's
// answer is asked for by its address alone. A load waiting to be tried again is tried now.
TEST(WindowController, AReloadNeverSendsAnythingTwice) {
  const std::string exchange = std::string(kExchange) + "?codigo=abc";
  constexpr char kForm[] = "https://p.test/zodozu/enviar";
  struct Case {
    const char* name;
    std::function<void(Fixture&)> shown;  // how the page on screen got there
    std::vector<std::string> loads;       // what the reload then loads by address
    std::vector<bool> reloads;            // or whether it reloads in place, past the cache or not
  };
  auto start = [](Fixture& f) {  // the start page, as a backend loads it
    f.controller.shell_loads(kIntro);
    ASSERT_TRUE(f.controller.navigation_requested(kIntro, {}));
    f.controller.committed(kIntro);
  };
  auto handed_over = [&](Fixture& f) {  // the start page's own hand-off to the panel
    start(f);
    ASSERT_TRUE(f.controller.navigation_requested(kPanel, {}));
    f.controller.committed(kPanel);
  };
  const Case cases[] = {
      {"the panel", handed_over, {}, {true}},
      {"the start page", start, {}, {true}},
      {"a code exchange's answer",
       [&](Fixture& f) {
         handed_over(f);
         f.controller.shell_loads(exchange);
         ASSERT_TRUE(f.controller.navigation_requested(exchange, {}));
         f.controller.committed(exchange);
       },
       {kPanel},
       {}},
      {"the panel a code exchange led to",
       [&](Fixture& f) {
         handed_over(f);
         f.controller.shell_loads(exchange);
         ASSERT_TRUE(f.controller.navigation_requested(exchange, {}));
         ASSERT_TRUE(f.controller.main_frame_started(exchange));
         ASSERT_TRUE(f.controller.main_frame_redirected(kPanel));
         f.controller.committed(kPanel);
       },
       {},
       {true}},
      {"a form's answer",
       [&](Fixture& f) {
         handed_over(f);
         ASSERT_TRUE(f.controller.navigation_requested(kForm, {.user_initiated = true, .get = false}));
         f.controller.committed(kForm);
       },
       {kForm},
       {}},
      {"a page the window may not show",
       [&](Fixture& f) {
         handed_over(f);
         f.controller.committed("about:blank");  // the panel comes back at once
         f.record->loads.clear();
       },
       {kPanel},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.shown(f);
    f.controller.reload(/*bypass_cache=*/true);
    EXPECT_EQ(f.record->loads, c.loads);
    EXPECT_EQ(f.record->reloads, c.reloads);
  }

  // A reload in place is the shell's own load: if it fails, it is tried again.
  Fixture f;
  handed_over(f);
  f.controller.reload(false);
  EXPECT_EQ(f.record->reloads, std::vector<bool>{false});
  ASSERT_TRUE(f.controller.navigation_requested(kPanel, {}));
  ASSERT_TRUE(f.controller.main_frame_started(kPanel));
  f.controller.load_failed(kPanel);
  EXPECT_EQ(f.waiting_delays(), std::vector<long long>{2000});
  // Reloading while it waits tries at once, as the notice's button does.
  f.controller.reload(false);
  EXPECT_EQ(f.record->scripts, std::vector<std::string>{R"(location.replace("https://p.test/zodozu/"))"});
  EXPECT_EQ(f.record->reloads.size(), 1u);
}

// A download needs the top-level page's own load (the shell's, or one its own pages started), or
// the user's click for it: a load another site's document started, or one the platform cannot
// place, saves nothing.
TEST(WindowController, DownloadsNeedThePageOrOneClickEach) {
  constexpr char kFile[] = "https://p.test/report.csv";
  struct Case {
    const char* name;
    const char* clicked;  // the user's latest click, if any
    bool main_frame;
    Starter starter;  // of the top-level load that led there
    bool allowed;
  };
  const Case cases[] = {
      {"the page's own load", nullptr, true, Starter::kSameOrigin, true},
      {"the shell's load", nullptr, true, Starter::kShell, true},
      {"another site's document", nullptr, true, Starter::kCrossSite, false},
      {"a load nobody placed", nullptr, true, Starter::kUnknown, false},
      {"another site's document, the user clicked it", kFile, true, Starter::kCrossSite, true},
      {"frame on its own", nullptr, false, Starter::kSameOrigin, false},
      {"frame, the user clicked it", kFile, false, Starter::kSameOrigin, true},
      {"frame, the user clicked something else", "https://p.test/other", false, Starter::kSameOrigin, false},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.controller.committed(kPanel);
    if (c.clicked) f.controller.clicked(c.clicked);
    (void)f.controller.navigation_requested(kFile, {.user_initiated = c.clicked != nullptr});
    if (c.main_frame) (void)f.controller.request_made(kFile, {.frame = Frame::kMain, .starter = c.starter});
    EXPECT_EQ(f.controller.may_download(kFile, c.main_frame), c.allowed) << c.name;
    // An allowed response is vouched for once when its download starts.
    EXPECT_EQ(f.controller.accepts_download(kFile, "https://elsewhere.test"), c.allowed) << c.name;
    EXPECT_FALSE(f.controller.accepts_download(kFile, "https://elsewhere.test")) << c.name;
  }

  Fixture f;
  f.controller.clicked(kFile);
  EXPECT_TRUE(f.controller.may_download(kFile, false));
  EXPECT_FALSE(f.controller.may_download(kFile, false));  // one click, one download
}

TEST(WindowController, UnvouchedDownloadsNeedThePagesOwnOrigin) {
  struct Case {
    const char* page;
    const char* requesting;
    bool accepted;
  };
  const Case cases[] = {
      {"https://p.test/zodozu/", "https://p.test", true},
      {"https://p.test/zodozu/", "https://cdn.test", false},
      {"https://p.test/zodozu/", "null", false},
      {"about:blank", "null", false},  // an opaque page vouches for nothing
      {"data:text/html,x", "null", false},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.record->uri = c.page;
    EXPECT_EQ(f.controller.accepts_download("https://p.test/f.zip", c.requesting), c.accepted)
        << c.page << " " << c.requesting;
  }
  Fixture f;
  f.record->uri = "https://elsewhere.test/";
  f.controller.clicked("https://p.test/f.zip");  // a click vouches once
  EXPECT_TRUE(f.controller.accepts_download("https://p.test/f.zip", "https://p.test"));
  EXPECT_FALSE(f.controller.accepts_download("https://p.test/f.zip", "https://p.test"));
}

// A policy that fails says nothing about the navigation, so the navigation does not happen.
TEST(WindowController, APolicyThatThrowsCancelsTheNavigation) {
  StandInPlatform platform;
  StandInWindow window{std::make_shared<StandInWindowRecord>()};
  webshell::WindowConfig config{.navigation_policy = [](const NavigationRequest&) -> bool {
    throw std::runtime_error("the policy failed");
  }};
  WindowController controller{platform, window, config};
  for (bool by_user : {false, true})
    EXPECT_FALSE(controller.navigation_requested(kPanel, {Frame::kMain, by_user, false})) << by_user;
  EXPECT_FALSE(controller.response_allowed(kPanel, in_frame(true)));
  EXPECT_FALSE(controller.request_made(kPanel, {.frame = Frame::kMain, .starter = Starter::kSameOrigin}));
}

}  // namespace
