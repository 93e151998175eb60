#include "webshell/deep_link_intake.h"

#include <url/url.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "webshell/single_instance.h"

namespace webshell {

std::optional<std::string> deep_link_delivery(const std::vector<std::string>& arguments,
                                              const std::vector<std::string>& schemes) {
  auto urls = nlohmann::json::array();
  for (const auto& argument : arguments) {
    auto parsed = url::parse(argument);
    if (parsed && std::ranges::find(schemes, parsed->scheme()) != schemes.end())
      urls.push_back(parsed->href());
  }
  if (urls.empty()) return std::nullopt;
  return urls.dump();
}

DeepLinkIntake::DeepLinkIntake(std::vector<std::string> own_arguments)
    : own_arguments_(std::move(own_arguments)) {}

Result<> DeepLinkIntake::init(App& app) {
  schemes_ = app.context().deep_link_schemes;
  // Our own launch arguments arrive before any handler exists: kept for the first handler.
  launch_delivery_ = deep_link_delivery(own_arguments_, schemes_);
  if (launch_delivery_) latest_ = *launch_delivery_;
  if (auto* single = app.facility<SingleInstance>()) {
    single->add_listener([this, &app](const handover::Launch& launch) {
      app.post([this, arguments = launch.arguments] { deliver_arguments(arguments); });
    });
  }
  return {};
}

void DeepLinkIntake::on_open_url(Handler handler) {
  handlers_.push_back(std::move(handler));
  // A link that started this process (the browser came back after the app was closed) is handed
  // over once; whether it is taken is the handler's decision.
  if (auto launch = std::exchange(launch_delivery_, std::nullopt)) handlers_.back()(*launch);
}

void DeepLinkIntake::deliver_arguments(const std::vector<std::string>& arguments) {
  auto delivery = deep_link_delivery(arguments, schemes_);
  if (!delivery) return;
  latest_ = *delivery;
  for (auto& handler : handlers_) handler(latest_);
}

}  // namespace webshell
