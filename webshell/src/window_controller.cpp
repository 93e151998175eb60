#include "window_controller.h"

#include <url/url.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "webshell/assets.h"
#include "webshell/bridge.h"

namespace webshell::detail {

WindowController::WindowController(Platform& platform, NativeWindow& window, const WindowConfig& config)
    : platform_(platform),
      window_(window),
      policy_(config.navigation_policy),
      may_show_(config.may_show),
      start_url_(config.url),
      home_url_(config.home_url.empty() ? config.url : config.home_url),
      retrying_notice_(config.retrying_notice),
      elsewhere_notice_(config.elsewhere_notice) {
  // A pending page is tried at once when the system reports the network back.
  network_watch_ = platform_.watch_network([this] {
    if (retry_.pending()) retry_now();
  });
}

void WindowController::clicked(std::string_view target) { clicked_ = target; }

bool WindowController::navigation_requested(std::string_view target, const NavigationFacts& facts) {
  NavigationFacts judged = facts;
  bool by_shell = !shell_load_.empty() && target == shell_load_;
  if (by_shell) judged.frame = Frame::kMain;
  if (!navigation_allowed(policy_, target, judged)) {
    if (judged.frame == Frame::kMain) refused_main_frame();
    return false;
  }
  if (facts.new_window) return false;
  // The shell's own loads, and its own page's (the start page handing over), may be tried again.
  bool own = by_shell || (shows_own_page() && judged.frame != Frame::kSub);
  remember({std::string(target), facts.user_initiated, judged.frame == Frame::kMain, own && facts.get,
            facts.initiator, facts.get});
  return true;
}

// The loads this controller starts itself go to pages the window has shown or its home; any other
// (the start page, a code exchange) was asked for from outside.
void WindowController::shell_loads(std::string_view target) {
  if (target != own_load_) told_load_ = target;
  expect_shell_load(target);
}

void WindowController::expect_shell_load(std::string_view target) { shell_load_ = target; }

bool WindowController::main_frame_started(std::string_view reported) {
  // A view asked to load before it has shown anything may not name the address yet: it is the
  // shell's own load then, judged already. One that names the page it still shows has not told
  // where it is going: that is judged when it does.
  std::string target(reported.empty() ? std::string_view(shell_load_) : reported);
  if (target.empty() || (target == committed_ && target != shell_load_)) return true;
  if (target == shell_load_) shell_load_.clear();
  if (!judged_as_main(target)) {
    main_load_.reset();
    return false;
  }
  const Navigation* navigation = remembered(target);
  main_load_ = MainLoad{target, navigation && navigation->retryable};
  return true;
}

bool WindowController::main_frame_redirected(std::string_view target) {
  if (!judged_as_main(target)) {
    main_load_.reset();
    return false;
  }
  if (!main_load_) main_load_ = MainLoad{std::string(target), false};
  return true;
}

bool WindowController::response_allowed(std::string_view target, bool main_frame) {
  const Navigation* navigation = remembered(target);
  bool allowed =
      navigation_allowed(policy_, target,
                         {main_frame ? Frame::kMain : Frame::kSub, navigation && navigation->user_initiated,
                          false, true, navigation ? navigation->initiator : std::string()});
  if (!allowed && main_frame) refused_main_frame();
  return allowed;
}

void WindowController::committed(std::string_view target) {
  page_gone_ = false;
  retry_.succeeded();
  retry_timer_.reset();
  clear_notice();
  main_load_.reset();
  shell_load_.clear();
  committed_ = target;
  if (may_show(target)) {
    last_shown_ = target;
    return;
  }
  // Never a blank or foreign window with no way back: the last page it could show comes back.
  bring_back(last_shown_.empty() ? home_url_ : last_shown_);
}

void WindowController::load_failed(std::string_view target) {
  auto load = std::exchange(main_load_, std::nullopt);
  if (!load) {
    // A load moved to a process of its own (another site) may fail before the platform named it:
    // judged now as the top-level page's, so an address that belongs in the browser gets there.
    if (target.empty() || !judged_as_main(target)) return;
    const Navigation* navigation = remembered(target);
    load = MainLoad{std::string(target), navigation && navigation->retryable};
  }
  // Only what the shell itself loaded comes back: a page's own form or a frame's push is not replayed.
  if (load->retryable && LoadRetry::worth_retrying(load->first)) schedule_retry(retry_.failed(load->first));
}

void WindowController::web_process_terminated() {
  // Read now: the view forgets its address once it has reported the loss.
  std::string shown = window_.uri();
  page_gone_ = true;
  main_load_.reset();
  bring_back(!shown.empty() && may_show(shown) ? shown : home_url_);
}

// At once a few times a minute; past that on the retry's schedule, while someone can see the window.
void WindowController::bring_back(const std::string& target) {
  if (reloads_.take(platform_.now())) return load(target);
  schedule_retry(retry_.failed(target));
}

void WindowController::load(const std::string& target) {
  expect_shell_load(target);
  own_load_ = target;
  window_.load(target);
  own_load_.clear();
}

void WindowController::reload(bool bypass_cache) {
  if (retry_.pending()) return retry_now();
  if (committed_.empty() || committed_ == told_load_ || !may_show(committed_)) return load(home_url_);
  const Navigation* navigation = remembered(committed_);
  if (navigation && !navigation->get) return load(committed_);
  // As the shell's own load: one that fails is tried again.
  expect_shell_load(committed_);
  window_.reload(bypass_cache);
}

void WindowController::schedule_retry(std::chrono::seconds delay) {
  retry_timer_ = platform_.after(delay, [this] { retry_now(); });
  if (!retrying_notice_.text.empty()) expect_notice();
}

// The start page stays on screen while its navigation went to the browser (a sign-in the service
// asked for): the user may come back without finishing it, and must have a way to the panel.
void WindowController::refused_main_frame() {
  if (!shows_own_page()) return;
  went_elsewhere_ = true;
  if (!elsewhere_notice_.text.empty()) expect_notice();
}

void WindowController::expect_notice() {
  if (notice_shown_ || notice_timer_) return;
  notice_timer_ = platform_.after(kNoticeDelay, [this] {
    notice_timer_.reset();
    show_waiting_notice();
  });
}

void WindowController::show_waiting_notice() {
  if (retry_.pending() && !retrying_notice_.text.empty()) {
    notice_shown_ = true;
    return window_.show_notice(retrying_notice_, [this] { retry_now(); });
  }
  if (went_elsewhere_ && shows_own_page() && !elsewhere_notice_.text.empty()) {
    notice_shown_ = true;
    window_.show_notice(elsewhere_notice_, [this] {
      clear_notice();
      load(home_url_);
    });
  }
}

void WindowController::clear_notice() {
  notice_timer_.reset();
  went_elsewhere_ = false;
  if (std::exchange(notice_shown_, false)) window_.hide_notice();
}

// Tries the pending address again while someone can see the window; a hidden window checks back
// shortly without counting a failure. A failure schedules the next attempt.
void WindowController::retry_now() {
  retry_timer_.reset();
  if (!retry_.pending()) return;
  if (!window_.visible_and_not_minimised()) return schedule_retry(LoadRetry::kFirstDelay);
  std::string target = *retry_.pending();
  if (page_gone_) return load(target);
  // As the page's own hand-off does: the page that stayed on screen leaves no history entry.
  expect_shell_load(target);
  window_.run_script("location.replace(" + nlohmann::json(target).dump() + ")");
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

// Judged as the top-level page's: at once if it was known to be when it was let through, else now.
bool WindowController::judged_as_main(std::string_view target) {
  Navigation* navigation = remembered(target);
  if (navigation && navigation->main_known) return true;
  NavigationFacts facts{Frame::kMain, navigation && navigation->user_initiated, false, true,
                        navigation ? navigation->initiator : std::string()};
  if (!navigation_allowed(policy_, target, facts)) {
    refused_main_frame();
    return false;
  }
  if (navigation) navigation->main_known = true;
  return true;
}

WindowController::Navigation* WindowController::remembered(std::string_view target) {
  auto found = std::find_if(recent_.rbegin(), recent_.rend(),
                            [target](const Navigation& navigation) { return navigation.target == target; });
  return found != recent_.rend() ? &*found : nullptr;
}

const WindowController::Navigation* WindowController::remembered(std::string_view target) const {
  return const_cast<WindowController*>(this)->remembered(target);
}

void WindowController::remember(Navigation navigation) {
  constexpr std::size_t kRemembered = 8;
  if (recent_.size() == kRemembered) recent_.pop_front();
  recent_.push_back(std::move(navigation));
}

// The page on screen is the shell's own (the view may already name a page it is loading).
bool WindowController::shows_own_page() const { return origin_of(committed_) == kLocalOrigin; }

bool WindowController::may_show(std::string_view target) const {
  if (!may_show_) return true;
  auto parsed = url::parse(target);
  try {
    return parsed && may_show_(*parsed);
  } catch (...) {
    return false;  // a rule that fails shows nothing it could not vouch for
  }
}

std::string standard_origin_of(std::string_view url) {
  auto parsed = url::parse(url);
  return parsed ? parsed->origin() : "null";
}

}  // namespace webshell::detail
