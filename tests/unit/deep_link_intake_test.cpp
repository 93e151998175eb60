/*
 * Follows links from command-line arguments to the page's handlers. DeepLinkIntake keeps the
 * arguments whose scheme the app context lists and turns them into one JSON array text, which
 * latest() returns and handlers receive. Links from the launch wait for the first handler; later
 * ones come in through deliver_arguments() and go to each handler registered by then.
 */
#include <webshell/deep_link_intake.h>

#include <gtest/gtest.h>

#include "stand_in_platform.h"

namespace {

using Deliveries = std::vector<std::string>;

// The arguments stand for the process's own command line, program path first. QueuedPlatform takes
// the place of a real window system.
std::unique_ptr<webshell::App> app_with_intake(std::vector<std::string> own_arguments) {
  webshell::AppContext context;
  context.identity = {"Zunivela Zodozu", "0.2.1", "com.zunivela.zodozu.test"};
  context.deep_link_schemes = {"zunivela-painel"};
  auto queue = std::make_shared<QueuedPlatform::Queue>();
  return std::move(*webshell::AppBuilder()
                        .add(std::make_unique<webshell::DeepLinkIntake>(std::move(own_arguments)))
                        .platform(std::make_unique<QueuedPlatform>(queue))
                        .build(std::move(context)));
}

TEST(DeepLinkIntake, TheLaunchDeliveryReachesTheFirstHandlerOnce) {
  // Only two arguments survive: "--x" and the https link are dropped. The scheme is matched
  // without regard to case and comes out in lower case, while "%20" stays encoded.
  auto app = app_with_intake({"/usr/bin/zunivela-painel", "--x", "zunivela-painel://auth?codigo=a%20b",
                              "https://elsewhere.test/", "ZUNIVELA-PAINEL:x"});
  auto& intake = *app->facility<webshell::DeepLinkIntake>();
  const std::string expected = R"(["zunivela-painel://auth?codigo=a%20b","zunivela-painel:x"])";
  EXPECT_EQ(intake.latest(), expected);

  Deliveries first, second;
  intake.on_open_url([&](const std::string& delivery) { first.push_back(delivery); });
  // The handler has already run when on_open_url() returns.
  EXPECT_EQ(first, Deliveries{expected});
  intake.on_open_url([&](const std::string& delivery) { second.push_back(delivery); });
  EXPECT_TRUE(second.empty()) << "the launch delivery was handed out twice";

  // Later deliveries reach every handler.
  intake.deliver_arguments({"/usr/bin/zunivela-painel", "zunivela-painel://auth?codigo=c"});
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(second, Deliveries{R"(["zunivela-painel://auth?codigo=c"])"});
}

TEST(DeepLinkIntake, ALaunchWithoutLinksDeliversNothing) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {}, {"/usr/bin/zunivela-painel"}, {"/usr/bin/zunivela-painel", "https://x.test/", "zunivela"}}) {
    auto app = app_with_intake(arguments);
    auto& intake = *app->facility<webshell::DeepLinkIntake>();
    Deliveries seen;
    intake.on_open_url([&](const std::string& delivery) { seen.push_back(delivery); });
    EXPECT_TRUE(seen.empty());
    // Without links the text is an empty array, which still parses as JSON, and no handler is
    // called for it.
    EXPECT_EQ(intake.latest(), "[]");
  }
}

}  // namespace
