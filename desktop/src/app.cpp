#include "app.h"

#include <webshell/deep_link_intake.h>
#include <webshell/opener.h>
#include <webshell/window.h>

#include "build_config.h"
#include "deep_link.h"
#include "navigation_policy.h"

extern const webshell::Asset intro_page;
extern const webshell::Asset window_icon;

namespace zodozu {

webshell::AppContext app_context() {
  static const webshell::Asset pages[] = {intro_page};
  return {
      .identity = {std::string(config::kProductName), std::string(config::kVersion),
                   std::string(config::kIdentifier)},
      .assets = webshell::Assets(pages),
      .deep_link_schemes = {std::string(config::kUrlScheme)},
      .window_icon = {&window_icon},
  };
}

void on_activation(webshell::App& app, const std::vector<std::string>&, const std::string&) {
  if (auto window = app.window(kMainWindow)) (void)window->focus();
}

namespace {

bool judge_navigation(webshell::App& app, const url::Url& target) {
  auto decision = decide_navigation(target, config::kGoogleAccountsOrigin);
  if (decision.open_in_browser)
    if (auto* opener = app.facility<webshell::Opener>()) (void)opener->open(*decision.open_in_browser);
  return decision.allow;
}

}  // namespace

webshell::Result<> setup(webshell::App& app) {
  auto window = webshell::Window::create(
      app, {
               .label = std::string(kMainWindow),
               .url = std::string(webshell::kLocalOrigin) + "/index.html",
               .title = std::string(config::kWindowTitle),
               .width = 1280,
               .height = 800,
               .min_width = 900,
               .min_height = 600,
               .navigation_policy = [&app](const url::Url& target) { return judge_navigation(app, target); },
           });
  if (!window) return std::unexpected(window.error());
  if (auto* intake = app.facility<webshell::DeepLinkIntake>())
    intake->on_open_url([&app](const std::string& delivery) { on_deep_link(app, delivery); });
  return {};
}

void on_deep_link(webshell::App& app, const std::string& delivery) {
  for (const auto& step : plan_code_exchanges(delivery, config::kServiceOrigin)) {
    auto window = app.window(kMainWindow);
    if (!window) continue;  // the code is dropped
    if (step.exchange) (void)window->navigate(*step.exchange);
    (void)window->focus();
  }
}

}  // namespace zodozu
