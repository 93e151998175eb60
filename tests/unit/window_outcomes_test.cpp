// The window controller's part in what a page asks beyond navigation: failed loads by kind, the
// server's error pages, a hung page, downloads' end and the permission table on the page shown.
#include <gtest/gtest.h>
#include <url/url.h>

#include <memory>
#include <string>
#include <vector>

#include "stand_in_platform.h"
#include "webshell/app.h"
#include "window_controller.h"

namespace {

using webshell::Frame;
using webshell::Notice;
using webshell::detail::Connectivity;
using webshell::detail::LoadFailure;
using webshell::detail::NoticeSlot;
using webshell::detail::PagePermission;
using webshell::detail::PermissionAnswer;
using webshell::detail::PermissionState;
using webshell::detail::WindowController;
using webshell::testing::StandInPlatform;
using webshell::testing::StandInWindow;
using webshell::testing::StandInWindowRecord;

constexpr char kIntro[] = "app://localhost/index.html";
constexpr char kPanel[] = "https://p.test/zodozu/";

const webshell::PageNotices kNotices{
    .certificate = {"Certificado inválido.", "Tentar de novo", "Fechar"},
    .portal = {"Entre na rede.", "Entrar na rede", "Fechar"},
    .server_error = {"Erro{}.", "Tentar de novo", "Fechar"},
    .unresponsive = {"Parou de responder.", "Recarregar", "Fechar"},
    .downloaded = {"Baixado: {}", "Mostrar na pasta", "Fechar"},
    .download_failed = {"Falhou: {}", "", "Fechar"},
};

// A window whose top-level page may show the local pages and p.test, and whose grants are held
// by p.test only; the shell's app is one of the stand-in platform's own.
struct Fixture {
  Fixture() {
    auto made = webshell::AppBuilder().platform(std::make_unique<StandInPlatform>()).build({});
    EXPECT_TRUE(made);
    app = std::move(*made);
    controller =
        std::make_unique<WindowController>(platform, window, config, std::vector<std::string>{}, app.get());
  }

  StandInPlatform platform;
  std::shared_ptr<StandInWindowRecord> record = std::make_shared<StandInWindowRecord>();
  StandInWindow window{record};
  webshell::WindowConfig config{
      .label = "main",
      .url = kIntro,
      .may_show =
          [](const url::Url& target) { return target.scheme() == "app" || target.hostname() == "p.test"; },
      .home_url = kPanel,
      .retrying_notice = {"Sem conexão.", "Tentar agora"},
      .page_notices = kNotices,
      .holds_grants = [](const url::Url& target) { return target.hostname() == "p.test"; },
  };
  std::unique_ptr<webshell::App> app;
  std::unique_ptr<WindowController> controller;

  void shows(const std::string& address) {
    record->uri = address;
    controller->committed(address);
  }
  // The shell loads `target`, which fails for `failure`.
  void fails(const std::string& target, LoadFailure failure) {
    controller->shell_loads(target);
    ASSERT_TRUE(controller->navigation_requested(target, {}));
    ASSERT_TRUE(controller->main_frame_started(target));
    controller->load_failed(target, failure);
  }
  std::string notice_text() const { return record->notice ? record->notice->text : ""; }
};

TEST(WindowOutcomes, ACertificateFailureIsSaidAndTriedAgainOnlyOnTheUsersClick) {
  Fixture f;
  f.shows(kPanel);
  f.fails("https://p.test/relatorio", LoadFailure::kCertificate);
  EXPECT_TRUE(f.platform.clock.waiting().empty()) << "tried again by itself";
  EXPECT_EQ(f.notice_text(), "Certificado inválido.");
  EXPECT_EQ(f.record->notice->close, "Fechar");
  f.platform.clock.network_back();  // the network has nothing to do with it
  EXPECT_TRUE(f.record->loads.empty());

  f.record->notice_chosen();
  EXPECT_EQ(f.record->loads, std::vector<std::string>{"https://p.test/relatorio"});
  EXPECT_FALSE(f.record->notice);
}

TEST(WindowOutcomes, AStartPageThatCouldNotHandOffKeepsItsOneWayOn) {
  Fixture f;
  f.shows(kIntro);
  f.fails(kPanel, LoadFailure::kCertificate);
  ASSERT_TRUE(f.record->notice);
  EXPECT_EQ(f.record->notice->close, "") << "the notice is all the start page has";
}

TEST(WindowOutcomes, BehindACaptivePortalTheBrowserOpensItsSignInAndTheNetworksReturnBringsThePage) {
  Fixture f;
  f.shows(kIntro);
  f.platform.network = Connectivity::kPortal;
  f.fails(kPanel, LoadFailure::kCertificate);  // the portal answers for the service, with its own certificate
  EXPECT_EQ(f.notice_text(), "Entre na rede.");
  EXPECT_TRUE(f.platform.clock.waiting().empty()) << "tried again by itself";
  f.record->notice_chosen();
  EXPECT_EQ(f.platform.opened, std::vector<std::string>{"http://p.test/"});

  f.platform.network = Connectivity::kFull;  // signed in to the portal
  f.platform.clock.network_back();
  EXPECT_EQ(f.record->scripts, std::vector<std::string>{R"(location.replace("https://p.test/zodozu/"))"});
}

TEST(WindowOutcomes, OfflineIsStillTriedAgainByItself) {
  Fixture f;
  f.shows(kIntro);
  f.platform.network = Connectivity::kNone;
  f.fails(kPanel, LoadFailure::kNoConnection);
  ASSERT_EQ(f.platform.clock.waiting().size(), 2u);  // the attempt, and the notice that says so
  EXPECT_EQ(f.platform.clock.waiting()[0]->delay, webshell::detail::LoadRetry::kFirstDelay);
  EXPECT_FALSE(f.record->notice);
}

TEST(WindowOutcomes, AServerErrorPageCarriesItsNoticeUntilAnotherPageCommits) {
  Fixture f;
  f.shows(kIntro);
  f.controller->main_response(kPanel, 503);
  f.shows(kPanel);
  EXPECT_EQ(f.notice_text(), "Erro (503).");
  EXPECT_TRUE(f.platform.clock.waiting().empty()) << "tried again by itself";
  f.record->notice_chosen();
  EXPECT_EQ(f.record->loads, std::vector<std::string>{kPanel});

  f.controller->main_response(kPanel, 200);
  f.shows(kPanel);
  EXPECT_FALSE(f.record->notice);

  // An answer that could not be read says so too, and is not tried again by itself either.
  f.fails("https://p.test/outra", LoadFailure::kServer);
  EXPECT_EQ(f.notice_text(), "Erro.");
  EXPECT_TRUE(f.platform.clock.waiting().empty()) << "tried again by itself";
  f.shows(kPanel);

  // A frame's error, or one of another response than the page that commits, says nothing.
  f.controller->main_response("https://p.test/outra", 500);
  f.shows(kPanel);
  EXPECT_FALSE(f.record->notice);
}

// A one-time code the server failed on is never sent again: trying again goes home.
TEST(WindowOutcomes, AServerErrorOnAOneTimeAddressTriesHomeInstead) {
  Fixture f;
  f.controller = std::make_unique<WindowController>(
      f.platform, f.window, f.config, std::vector<std::string>{"https://p.test/troca"}, f.app.get());
  f.shows(kPanel);
  f.controller->shell_loads("https://p.test/troca?codigo=1");
  ASSERT_TRUE(f.controller->navigation_requested("https://p.test/troca?codigo=1", {}));
  ASSERT_TRUE(f.controller->main_frame_started("https://p.test/troca?codigo=1"));
  f.controller->main_response("https://p.test/troca?codigo=1", 502);
  f.shows("https://p.test/troca?codigo=1");
  ASSERT_EQ(f.notice_text(), "Erro (502).");
  f.record->notice_chosen();
  EXPECT_EQ(f.record->loads.back(), kPanel);
}

TEST(WindowOutcomes, AHungPageIsOfferedAReloadThatEndsItsProcess) {
  Fixture f;
  f.shows(kPanel);
  f.controller->responsiveness_changed(false);
  EXPECT_FALSE(f.record->notice);  // not before the delay
  f.controller->responsiveness_changed(false);
  ASSERT_EQ(f.platform.clock.waiting().size(), 1u);
  EXPECT_EQ(f.platform.clock.waiting()[0]->delay, WindowController::kUnresponsiveDelay);
  ASSERT_TRUE(f.platform.clock.fire_next());
  EXPECT_EQ(f.notice_text(), "Parou de responder.");
  EXPECT_EQ(f.record->notice->close, "");

  f.record->notice_chosen();
  EXPECT_EQ(f.record->processes_ended, 1);
  EXPECT_EQ(f.record->loads, std::vector<std::string>{kPanel});  // brought back as after a crash
  EXPECT_FALSE(f.record->notice);
}

TEST(WindowOutcomes, APageThatAnswersAgainInTimeSaysNothing) {
  Fixture f;
  f.shows(kPanel);
  f.controller->responsiveness_changed(false);
  f.controller->responsiveness_changed(true);
  EXPECT_TRUE(f.platform.clock.waiting().empty());
  // And one that answers after the notice came takes it away.
  f.controller->responsiveness_changed(false);
  ASSERT_TRUE(f.platform.clock.fire_next());
  ASSERT_TRUE(f.record->notice);
  f.controller->responsiveness_changed(true);
  EXPECT_FALSE(f.record->notice);
  EXPECT_EQ(f.record->processes_ended, 0);
}

TEST(WindowOutcomes, AFinishedDownloadIsNamedAndShownInTheFileManager) {
  Fixture f;
  f.shows(kPanel);
  f.controller->download_finished("/home/u/Downloads/entregas 2.csv");
  EXPECT_EQ(f.notice_text(), "Baixado: entregas 2.csv");
  f.record->notice_chosen();
  EXPECT_EQ(f.platform.revealed, std::vector<std::string>{"/home/u/Downloads/entregas 2.csv"});
  EXPECT_FALSE(f.record->notice);

  f.controller->download_failed("entregas.csv");
  EXPECT_EQ(f.notice_text(), "Falhou: entregas.csv");
  EXPECT_EQ(f.record->notice->action, "");
}

TEST(WindowOutcomes, PermissionsFollowThePageOnScreen) {
  Fixture f;
  f.shows(kIntro);
  EXPECT_EQ(f.controller->permission_asked(PagePermission::kNotifications, Frame::kUnknown),
            PermissionAnswer::kDeny);
  EXPECT_EQ(f.controller->permission_queried("notifications"), PermissionState::kDenied);
  f.shows(kPanel);
  EXPECT_EQ(f.controller->permission_asked(PagePermission::kNotifications, Frame::kUnknown),
            PermissionAnswer::kGrant);
  EXPECT_EQ(f.controller->permission_asked(PagePermission::kNotifications, Frame::kSub),
            PermissionAnswer::kDeny);
  EXPECT_EQ(f.controller->permission_queried("notifications"), PermissionState::kGranted);
  EXPECT_EQ(f.controller->permission_queried("geolocation"), PermissionState::kDenied);
  EXPECT_EQ(f.controller->granted_home_origin(), "https://p.test");
}

}  // namespace
