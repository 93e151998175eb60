#pragma once
// Brings back a page whose load failed for want of a network (a laptop waking, Wi-Fi still
// joining): the failed address is tried again at growing intervals, and at once when the system
// reports the network back. The window keeps showing its last frame meanwhile; any page that
// commits ends the retrying. The window controller runs it on the platform's timer and network
// watch; this is the schedule.
#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace webshell::detail {

class LoadRetry {
 public:
  static constexpr std::chrono::seconds kFirstDelay{2};
  static constexpr std::chrono::seconds kLongestDelay{60};

  // Only remote pages come back with the network.
  static bool worth_retrying(std::string_view uri) {
    return uri.starts_with("https://") || uri.starts_with("http://");
  }

  // A load of `uri` failed: the delay before trying again, doubling with each failure in a row.
  std::chrono::seconds failed(std::string uri) {
    pending_ = std::move(uri);
    auto delay = kFirstDelay * (1LL << std::min(failures_, 5));
    ++failures_;
    return std::min<std::chrono::seconds>(delay, kLongestDelay);
  }

  // A page committed: nothing is pending any more, and the next failure starts over.
  void succeeded() {
    pending_.reset();
    failures_ = 0;
  }

  // The address to try again, while a failure is pending.
  const std::optional<std::string>& pending() const { return pending_; }

 private:
  std::optional<std::string> pending_;
  int failures_ = 0;
};

// How often a page whose web process died is brought back at once: a few times a minute. Past that
// (a page that crashes as it loads), it waits for the retry's schedule instead, so it cannot spin.
class ReloadBudget {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kPerMinute = 3;

  // True, and the moment is counted, when a reload at `now` is within the budget.
  bool take(Clock::time_point now) {
    while (!recent_.empty() && now - recent_.front() >= std::chrono::minutes(1)) recent_.pop_front();
    if (recent_.size() >= kPerMinute) return false;
    recent_.push_back(now);
    return true;
  }

 private:
  std::deque<Clock::time_point> recent_;
};

}  // namespace webshell::detail
