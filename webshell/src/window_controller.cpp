#include "window_controller.h"

#include <url/url.h>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace webshell::detail {

WindowController::WindowController(Platform& platform, NativeWindow& window, NavigationPolicy policy)
    : platform_(platform), window_(window), policy_(std::move(policy)) {
  // A pending page is tried at once when the system reports the network back.
  network_watch_ = platform_.watch_network([this] {
    if (retry_.pending()) retry_now();
  });
}

void WindowController::clicked(std::string_view target) { clicked_ = target; }

bool WindowController::navigation_requested(std::string_view target, NavigationFacts facts) {
  if (!navigation_allowed(policy_, target, facts) || facts.new_window) return false;
  remember_navigation(target, facts.user_initiated);
  return true;
}

bool WindowController::main_frame_response_allowed(std::string_view target) const {
  return navigation_allowed(policy_, target, {Frame::kMain, user_started(target), false});
}

void WindowController::committed() {
  retry_.succeeded();
  retry_timer_.reset();
}

void WindowController::load_failed(std::string_view target) {
  if (LoadRetry::worth_retrying(target)) schedule_retry(retry_.failed(std::string(target)));
}

void WindowController::schedule_retry(std::chrono::seconds delay) {
  retry_timer_ = platform_.after(delay, [this] { retry_now(); });
}

// Tries the pending address again while someone can see the window; a hidden window checks back
// shortly without counting a failure. A failure schedules the next attempt.
void WindowController::retry_now() {
  retry_timer_.reset();
  if (!retry_.pending()) return;
  if (!window_.visible_and_not_minimised()) return schedule_retry(LoadRetry::kFirstDelay);
  // As the page's own hand-off does: the page that stayed on screen leaves no history entry.
  window_.run_script("location.replace(" + nlohmann::json(*retry_.pending()).dump() + ")");
}

bool WindowController::may_download(std::string_view target, bool main_frame) {
  bool by_click = !clicked_.empty() && clicked_ == target;
  if (!by_click && !main_frame) return false;
  if (by_click) clicked_.clear();
  approved_ = target;
  return true;
}

bool WindowController::accepts_download(std::string_view target, std::string_view requesting_origin) {
  for (auto* vouched : {&approved_, &clicked_}) {
    if (!vouched->empty() && *vouched == target) {
      vouched->clear();
      return true;
    }
  }
  std::string page = standard_origin_of(window_.uri());
  return page != "null" && requesting_origin == page;
}

void WindowController::remember_navigation(std::string_view target, bool user_initiated) {
  constexpr std::size_t kRemembered = 8;
  if (recent_navigations_.size() == kRemembered) recent_navigations_.erase(recent_navigations_.begin());
  recent_navigations_.emplace_back(target, user_initiated);
}

bool WindowController::user_started(std::string_view target) const {
  auto found = std::find_if(recent_navigations_.rbegin(), recent_navigations_.rend(),
                            [target](const auto& navigation) { return navigation.first == target; });
  return found != recent_navigations_.rend() && found->second;
}

std::string standard_origin_of(std::string_view url) {
  auto parsed = url::parse(url);
  return parsed ? parsed->origin() : "null";
}

}  // namespace webshell::detail
