#include "load_errors.h"

#include <gtest/gtest.h>

namespace {

using webshell::detail::Connectivity;
using webshell::detail::LoadErrorKind;
using webshell::detail::LoadFailure;

TEST(LoadErrors, KindFromTheFailureAndTheNetwork) {
  struct Case {
    LoadFailure failure;
    Connectivity network;
    LoadErrorKind kind;
  };
  const Case cases[] = {
      {LoadFailure::kNoConnection, Connectivity::kUnknown, LoadErrorKind::kOffline},
      {LoadFailure::kNoConnection, Connectivity::kNone, LoadErrorKind::kOffline},
      {LoadFailure::kNoConnection, Connectivity::kLimited, LoadErrorKind::kOffline},
      {LoadFailure::kNoConnection, Connectivity::kFull, LoadErrorKind::kOffline},
      {LoadFailure::kCertificate, Connectivity::kFull, LoadErrorKind::kCertificate},
      {LoadFailure::kCertificate, Connectivity::kUnknown, LoadErrorKind::kCertificate},
      {LoadFailure::kServer, Connectivity::kFull, LoadErrorKind::kServerError},
      // Behind a portal every failure is the portal's: its certificate, its dropped connection.
      {LoadFailure::kNoConnection, Connectivity::kPortal, LoadErrorKind::kCaptivePortal},
      {LoadFailure::kCertificate, Connectivity::kPortal, LoadErrorKind::kCaptivePortal},
      {LoadFailure::kServer, Connectivity::kPortal, LoadErrorKind::kCaptivePortal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(load_error_kind(c.failure, c.network), c.kind)
        << static_cast<int>(c.failure) << "/" << static_cast<int>(c.network);
  }
}

TEST(LoadErrors, OnlyOfflineIsTriedAgainByItself) {
  EXPECT_TRUE(retried_by_itself(LoadErrorKind::kOffline));
  for (auto kind : {LoadErrorKind::kCertificate, LoadErrorKind::kCaptivePortal, LoadErrorKind::kServerError})
    EXPECT_FALSE(retried_by_itself(kind)) << static_cast<int>(kind);
}

TEST(LoadErrors, ServerErrorsAreTheFiveHundreds) {
  for (int status : {500, 502, 503, 599}) EXPECT_TRUE(webshell::detail::is_server_error(status)) << status;
  for (int status : {0, 200, 204, 302, 404, 499, 600})
    EXPECT_FALSE(webshell::detail::is_server_error(status)) << status;
}

TEST(LoadErrors, ThePortalIsReachedOverPlainHttpOnTheHostThatFailed) {
  using webshell::detail::portal_probe_address;
  EXPECT_EQ(portal_probe_address("https://api.zunivela.com.br/zodozu/?x=1#y"), "http://api.zunivela.com.br/");
  EXPECT_EQ(portal_probe_address("http://127.0.0.1:47310/zodozu/"), "http://127.0.0.1/");
  EXPECT_EQ(portal_probe_address("app://localhost/index.html"), std::nullopt);
  EXPECT_EQ(portal_probe_address("not a url"), std::nullopt);
}

TEST(LoadErrors, TextsTakeTheirValueInPlace) {
  using webshell::detail::with_value;
  EXPECT_EQ(with_value("Download concluído: {}", "a b.csv"), "Download concluído: a b.csv");
  EXPECT_EQ(with_value("erro ({}).", "503"), "erro (503).");
  EXPECT_EQ(with_value("sem lugar", "x"), "sem lugar");
  EXPECT_EQ(with_value("{} e {}", "um"), "um e {}");
}

}  // namespace
