#include "window_controller.h"

#include <gtest/gtest.h>
#include <url/url.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "stand_in_platform.h"

namespace {

using webshell::Frame;
using webshell::NavigationRequest;
using webshell::detail::NavigationFacts;
using webshell::detail::WindowController;
using webshell::testing::StandInPlatform;
using webshell::testing::StandInWindow;
using webshell::testing::StandInWindowRecord;

constexpr char kPanel[] = "https://p.test/zodozu/";

// A window on the stand-in platform whose policy records what it was asked and refuses one host.
struct Fixture {
  StandInPlatform platform;
  std::shared_ptr<StandInWindowRecord> record = std::make_shared<StandInWindowRecord>();
  StandInWindow window{record};
  std::vector<std::pair<std::string, bool>> asked;  // target, user_initiated
  WindowController controller{platform, window, [this](const NavigationRequest& request) {
                                asked.emplace_back(request.target.href(), request.user_initiated);
                                return request.target.hostname() != "refused.test";
                              }};

  std::vector<long long> waiting_delays() const {
    std::vector<long long> delays;
    for (const auto& timer : platform.clock.waiting()) delays.push_back(timer->delay.count());
    return delays;
  }
};

TEST(WindowController, RetriesAFailedRemotePageWhileVisibleAndStopsOnCommit) {
  Fixture f;
  f.controller.load_failed(kPanel);
  EXPECT_EQ(f.waiting_delays(), std::vector<long long>{2000});
  ASSERT_TRUE(f.platform.clock.fire_next());
  ASSERT_EQ(f.record->scripts, std::vector<std::string>{R"(location.replace("https://p.test/zodozu/"))"});
  EXPECT_TRUE(f.waiting_delays().empty());  // the next attempt waits for the load's own outcome

  f.controller.load_failed(kPanel);  // the attempt failed too: the wait doubles
  EXPECT_EQ(f.waiting_delays(), std::vector<long long>{4000});
  f.controller.committed();
  EXPECT_TRUE(f.waiting_delays().empty());
  f.platform.clock.network_back();
  EXPECT_EQ(f.record->scripts.size(), 1u);  // nothing pending any more

  f.controller.load_failed(kPanel);  // a new failure starts over
  EXPECT_EQ(f.waiting_delays(), std::vector<long long>{2000});
}

TEST(WindowController, HiddenOrMinimisedWindowChecksBackWithoutCountingAFailure) {
  for (auto hide : {+[](StandInWindowRecord& r) { r.state.visible = false; },
                    +[](StandInWindowRecord& r) { r.state.minimised = true; }}) {
    Fixture f;
    hide(*f.record);
    f.controller.load_failed(kPanel);
    f.controller.load_failed(kPanel);  // two failures in a row: 4 s
    EXPECT_EQ(f.waiting_delays(), std::vector<long long>{4000});
    ASSERT_TRUE(f.platform.clock.fire_next());
    EXPECT_TRUE(f.record->scripts.empty());
    EXPECT_EQ(f.waiting_delays(), std::vector<long long>{2000});  // checks back shortly
    ASSERT_TRUE(f.platform.clock.fire_next());
    EXPECT_EQ(f.waiting_delays(), std::vector<long long>{2000});

    *f.record = StandInWindowRecord{};  // shown again
    ASSERT_TRUE(f.platform.clock.fire_next());
    EXPECT_EQ(f.record->scripts.size(), 1u);
  }
}

TEST(WindowController, NetworkBackRetriesAtOnceOnlyWhatIsPending) {
  Fixture f;
  f.platform.clock.network_back();
  f.controller.load_failed("app://localhost/index.html");  // local pages come back on their own
  f.controller.load_failed("about:blank");
  f.platform.clock.network_back();
  EXPECT_TRUE(f.record->scripts.empty());
  EXPECT_TRUE(f.waiting_delays().empty());

  f.controller.load_failed(kPanel);
  f.platform.clock.network_back();
  EXPECT_EQ(f.record->scripts.size(), 1u);
  EXPECT_TRUE(f.waiting_delays().empty());  // the timer that was set goes with the attempt
}

TEST(WindowController, DroppedControllerLeavesNoTimerOrWatchBehind) {
  StandInPlatform platform;
  auto record = std::make_shared<StandInWindowRecord>();
  StandInWindow window{record};
  {
    WindowController controller{platform, window, {}};
    controller.load_failed(kPanel);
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

// WebKitGTK learns the frame from the response: the user's part is taken from the navigation that
// led to it, the latest of that address, among the last eight let through.
TEST(WindowController, MainFrameResponseIsJudgedWithTheUserPartOfItsNavigation) {
  Fixture f;
  (void)f.controller.navigation_requested("https://p.test/a", {Frame::kUnknown, true, false});
  (void)f.controller.navigation_requested("https://p.test/b", {Frame::kUnknown, false, false});
  (void)f.controller.navigation_requested("https://p.test/a", {Frame::kUnknown, false, false});
  (void)f.controller.navigation_requested("https://p.test/c", {Frame::kUnknown, true, false});
  f.asked.clear();
  const std::pair<const char*, bool> cases[] = {{"https://p.test/a", false},
                                                {"https://p.test/b", false},
                                                {"https://p.test/c", true},
                                                {"https://p.test/never", false}};
  for (const auto& [target, by_user] : cases) {
    EXPECT_TRUE(f.controller.main_frame_response_allowed(target));
    EXPECT_EQ(f.asked.back(), (std::pair<std::string, bool>{target, by_user})) << target;
  }
  EXPECT_FALSE(f.controller.main_frame_response_allowed("https://refused.test/"));

  for (int i = 0; i < 8; ++i)
    (void)f.controller.navigation_requested("https://p.test/" + std::to_string(i),
                                            {Frame::kUnknown, false, false});
  (void)f.controller.main_frame_response_allowed("https://p.test/c");
  EXPECT_FALSE(f.asked.back().second);  // forgotten
}

TEST(WindowController, DownloadsNeedThePageOrOneClickEach) {
  constexpr char kFile[] = "https://p.test/report.csv";
  struct Case {
    const char* name;
    const char* clicked;  // the user's latest click, if any
    bool main_frame;
    bool allowed;
  };
  const Case cases[] = {
      {"top-level page", nullptr, true, true},
      {"frame on its own", nullptr, false, false},
      {"frame, the user clicked it", kFile, false, true},
      {"frame, the user clicked something else", "https://p.test/other", false, false},
  };
  for (const auto& c : cases) {
    Fixture f;
    if (c.clicked) f.controller.clicked(c.clicked);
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
  WindowController controller{platform, window, [](const NavigationRequest&) -> bool {
                                throw std::runtime_error("the policy failed");
                              }};
  for (bool by_user : {false, true})
    EXPECT_FALSE(controller.navigation_requested(kPanel, {Frame::kMain, by_user, false})) << by_user;
  EXPECT_FALSE(controller.main_frame_response_allowed(kPanel));
}

}  // namespace
