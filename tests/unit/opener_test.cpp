#include <webshell/opener.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "stand_in_platform.h"

namespace {

using namespace std::chrono_literals;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class OpenerTest : public testing::Test {
 protected:
  // Builds an application around an opener running `command`.
  webshell::Opener& make(std::vector<std::string> command) {
    auto opener = std::make_unique<webshell::Opener>(std::move(command));
    auto* kept = opener.get();
    webshell::AppContext context;
    context.identity = {"Zunivela Zodozu", "0.2.1", "com.zunivela.zodozu.test"};
    app_ = std::move(*webshell::AppBuilder()
                          .add(std::move(opener))
                          .platform(std::make_unique<QueuedPlatform>(queue_))
                          .build(std::move(context)));
    return *kept;
  }

  bool run_posted(std::chrono::milliseconds timeout) { return queue_->run_next(timeout); }

  std::shared_ptr<QueuedPlatform::Queue> queue_ = std::make_shared<QueuedPlatform::Queue>();
  std::unique_ptr<webshell::App> app_;
};

TEST_F(OpenerTest, ReturnsAtOnceAndReportsTheEndOnTheMainLoop) {
  auto out = std::filesystem::temp_directory_path() / ("opener-" + std::to_string(::getpid()));
  std::filesystem::remove(out);
  // Like a browser run in the foreground: the command outlives the call by a long way.
  auto& opener = make({"/bin/sh", "-c", "sleep 1; printf '%s|%s' \"$#\" \"$1\" > " + out.string(), "sh"});
  const std::string url = "https://x.test/a b?q=1&r=$(id)#f;rm -rf";
  std::optional<webshell::Result<>> outcome;
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(opener.open(url, [&](webshell::Result<> result) { outcome = std::move(result); }));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
  EXPECT_FALSE(std::filesystem::exists(out));

  ASSERT_TRUE(run_posted(10s)) << "the end of the command was never posted";
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(*outcome);
  EXPECT_EQ(read_file(out), "1|" + url);
  std::filesystem::remove(out);
}

TEST_F(OpenerTest, ReportsFailures) {
  struct Case {
    std::vector<std::string> command;
    bool starts;
    bool succeeds;
  };
  const Case cases[] = {
      {{"/usr/bin/true"}, true, true},
      {{"/usr/bin/false"}, true, false},
      {{"/bin/sh", "-c", "kill -9 $$"}, true, false},
      {{"/nonexistent/opener"}, false, false},
      {{}, false, false},
  };
  for (const auto& c : cases) {
    auto& opener = make(c.command);
    std::optional<webshell::Result<>> outcome;
    auto started = opener.open("https://x.test/", [&](webshell::Result<> result) { outcome = result; });
    EXPECT_EQ(started.has_value(), c.starts) << (c.command.empty() ? "(none)" : c.command[0]);
    if (!c.starts) continue;
    ASSERT_TRUE(run_posted(10s));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->has_value(), c.succeeds) << c.command.back();
  }
}

// The window shell sets variables for its own toolkit and web view once the opener exists (GTK's
// renderer, GL switches); the user's browser must start as the application did.
TEST_F(OpenerTest, RunsTheUsersProgramInTheEnvironmentTheApplicationStartedWith) {
  auto out = std::filesystem::temp_directory_path() / ("opener-env-" + std::to_string(::getpid()));
  std::filesystem::remove(out);
  ::setenv("OPENER_TEST_KEPT", "as started", 1);
  ::unsetenv("OPENER_TEST_LATER");
  auto& opener = make({"/bin/sh", "-c",
                       "printf '%s|%s' \"$OPENER_TEST_KEPT\" \"${OPENER_TEST_LATER-unset}\" > \"$1\"", "sh"});
  ::setenv("OPENER_TEST_KEPT", "changed later", 1);
  ::setenv("OPENER_TEST_LATER", "set later", 1);
  ASSERT_TRUE(opener.open(out.string()));
  for (int i = 0; i < 100 && !std::filesystem::exists(out); ++i) std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(read_file(out), "as started|unset");
  ::unsetenv("OPENER_TEST_KEPT");
  ::unsetenv("OPENER_TEST_LATER");
  std::filesystem::remove(out);
}

TEST_F(OpenerTest, ACommandThatOutlivesTheApplicationReportsNothing) {
  auto& opener = make({"/bin/sh", "-c", "sleep 0.3"});
  bool reported = false;
  ASSERT_TRUE(opener.open("https://x.test/", [&](webshell::Result<>) { reported = true; }));
  app_.reset();  // finishes the opener while the command still runs
  std::this_thread::sleep_for(600ms);
  std::lock_guard lock(queue_->mutex);
  EXPECT_TRUE(queue_->tasks.empty());
  EXPECT_FALSE(reported);
}

}  // namespace
