#include "window_controller.h"

#include <url/url.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "shell_only.h"
#include "webshell/assets.h"
#include "webshell/bridge.h"

namespace webshell::detail {

WindowController::WindowController(Platform& platform, NativeWindow& window, const WindowConfig& config,
                                   std::vector<std::string> shell_only, App* app)
    : platform_(platform),
      window_(window),
      policy_(config.navigation_policy),
      may_show_(config.may_show),
      holds_grants_(config.holds_grants),
      app_(app),
      page_notices_(config.page_notices),
      shell_only_(std::move(shell_only)),
      start_url_(config.url),
      home_url_(config.home_url.empty() ? config.url : config.home_url),
      notices_(window, platform),
      retrying_notice_(config.retrying_notice),
      elsewhere_notice_(config.elsewhere_notice) {
  // A pending page is tried at once when the system reports the network back.
  network_watch_ = platform_.watch_network([this] {
    if (retry_.pending()) retry_now();
  });
}

void WindowController::clicked(std::string_view target) { clicked_ = target; }

bool WindowController::navigation_requested(std::string_view target, const NavigationFacts& facts) {
  bool by_shell = is_shell_load(target);
  // Only the shell loads these: a page, a frame or a script that asks for one is refused.
  if (is_shell_only(target) && !by_shell) return false;
  if (facts.redirect && facts.frame == Frame::kMain && !by_shell) return judge_main_load(target, true, facts);
  Frame frame = by_shell ? Frame::kMain : facts.frame;
  Initiator initiator = by_shell ? Initiator::kShell : initiator_of(target, facts);
  if (!judge(target, frame, facts.user_initiated, facts.new_window, initiator).allow || facts.new_window)
    return false;
  remember({std::string(target), facts.user_initiated, frame == Frame::kMain, facts.get, initiator});
  return true;
}

void WindowController::shell_loads(std::string_view target) { shell_load_ = target; }

bool WindowController::request_made(std::string_view target, const NavigationFacts& facts) {
  return judge_main_load(target, facts.redirect, facts);
}

bool WindowController::main_frame_started(std::string_view reported) {
  // A view asked to load before it has shown anything may not name the address yet: it is the
  // shell's own load then. One that names the page it still shows has not told where it is going:
  // that is judged when it does.
  std::string target(reported.empty() ? std::string_view(shell_load_) : reported);
  if (target.empty() || (target == committed_ && target != shell_load_)) return true;
  start_main_load(target);
  return true;
}

// A new load of the top-level page, with what the window knew of its navigation when it let it
// through.
void WindowController::start_main_load(std::string_view target) {
  bool by_shell = is_shell_load(target);
  if (by_shell) shell_load_.clear();
  const Navigation* navigation = remembered(target);
  main_load_ = MainLoad{.first = std::string(target),
                        .current = std::string(target),
                        .initiator = by_shell     ? Initiator::kShell
                                     : navigation ? navigation->initiator
                                                  : Initiator::kUnknown,
                        .user_initiated = navigation && navigation->user_initiated,
                        .get = !navigation || navigation->get,
                        .judged = by_shell || (navigation && navigation->main_known)};
}

bool WindowController::main_frame_redirected(std::string_view target) {
  if (main_load_ && main_load_->current == target) return !main_load_->refused;
  return judge_main_load(target, true, {});
}

// The top-level page's request, now certain to be one: a new load, or a redirect of the one under
// way, which carries the start of that load.
bool WindowController::judge_main_load(std::string_view target, bool redirect, const NavigationFacts& facts) {
  bool fresh = false;
  if (redirect && main_load_) {
    if (main_load_->refused) return false;  // refused already, perhaps sent to the browser: once is enough
  } else if (redirect || !main_load_ || main_load_->current != target || main_load_->requested) {
    start_main_load(target);
    fresh = true;
  }
  auto& load = *main_load_;
  // The platform's word on who started it outweighs what the window could tell before; a redirect
  // keeps the start of the load it belongs to, unless it is the first the window hears of that load.
  if ((!redirect || fresh) && facts.starter != Starter::kUnknown) {
    load.initiator = initiator_of(target, facts);
    load.requested = !redirect;
  }
  load.current = target;
  load.judged = true;
  if ((is_shell_only(target) && load.initiator != Initiator::kShell) ||
      !judge(target, Frame::kMain, load.user_initiated, false, load.initiator).allow) {
    load.refused = true;
    return false;
  }
  return true;
}

bool WindowController::response_allowed(std::string_view target, const NavigationFacts& facts) {
  if (facts.frame == Frame::kMain && main_load_ && main_load_->current == target) {
    if (main_load_->refused) return false;
    if (main_load_->judged) return true;
    return judge_main_load(target, false, facts);
  }
  const Navigation* navigation = remembered(target);
  Initiator initiator = initiator_of(target, facts);
  if (initiator == Initiator::kUnknown && navigation) initiator = navigation->initiator;
  return judge(target, facts.frame, navigation && navigation->user_initiated, false, initiator).allow;
}

void WindowController::committed(std::string_view target) {
  page_gone_ = false;
  recovering_ = false;
  retry_.succeeded();
  retry_timer_.reset();
  clear_waiting_notice();
  notices_.withdraw(NoticeSlot::kQuestion);  // asked about the page that went
  settle_load_error(target);
  main_load_.reset();
  shell_load_.clear();
  committed_ = target;
  if (may_show(target)) {
    if (!is_shell_only(target)) last_shown_ = target;
    return;
  }
  // Never a blank or foreign window with no way back: the last page it could show comes back.
  bring_back(last_shown_.empty() ? home_url_ : last_shown_);
}

void WindowController::load_failed(std::string_view target, LoadFailure failure) {
  auto load = std::exchange(main_load_, std::nullopt);
  if (!load) {
    // A load the platform never named as the top-level page's is judged now as one, so an address
    // that belongs in the browser gets there.
    if (target.empty() || !judged_as_main(target)) return;
    start_main_load(target);
    load = std::exchange(main_load_, std::nullopt);
  }
  if (load->refused) return;  // stopped here: no failure
  // A one-time address is never loaded twice: the window goes home instead.
  if (is_shell_only(load->first) || is_shell_only(target)) {
    recovering_ = true;
    return bring_back(home_url_);
  }
  auto kind = load_error_kind(failure, platform_.connectivity());
  if (!retried_by_itself(kind)) return report_load_error(kind, target.empty() ? load->current : target);
  // Only what the shell itself loaded comes back: a page's own form or a frame's push is not replayed.
  if (load->retryable(shows_own_page()) && LoadRetry::worth_retrying(load->first))
    schedule_retry(retry_.failed(load->first));
}

// Read now: the view forgets its address once it has reported the loss.
void WindowController::web_process_terminated() { page_lost(window_.uri()); }

void WindowController::page_lost(const std::string& shown) {
  unresponsive_timer_.reset();
  notices_.withdraw(NoticeSlot::kUnresponsive);
  bool one_time = is_shell_only(shown) || (main_load_ && is_shell_only(main_load_->first));
  page_gone_ = true;
  main_load_.reset();
  if (one_time) recovering_ = true;
  bring_back(!one_time && !shown.empty() && may_show(shown) ? shown : home_url_);
}

// At once a few times a minute; past that on the retry's schedule, while someone can see the window.
// A one-time address never comes back: the home address does.
void WindowController::bring_back(std::string target) {
  if (is_shell_only(target)) {
    recovering_ = true;
    target = home_url_;
  }
  if (reloads_.take(platform_.now())) return load(target);
  schedule_retry(retry_.failed(std::move(target)));
}

void WindowController::load(const std::string& target) {
  shell_loads(target);
  window_.load(target);
}

void WindowController::reload(bool bypass_cache) {
  if (retry_.pending()) return retry_now();
  if (committed_.empty() || is_shell_only(committed_) || !may_show(committed_)) return load(home_url_);
  const Navigation* navigation = remembered(committed_);
  if (navigation && !navigation->get) return load(committed_);
  shell_loads(committed_);
  window_.reload(bypass_cache);
}

void WindowController::schedule_retry(std::chrono::seconds delay) {
  retry_timer_ = platform_.after(delay, [this] { retry_now(); });
  if (!retrying_notice_.text.empty()) expect_notice();
}

NavigationVerdict WindowController::judge(std::string_view target, Frame frame, bool user_initiated,
                                          bool new_window, Initiator initiator) {
  auto verdict =
      navigation_verdict(policy_, target, {frame, user_initiated, new_window, initiator, recovering_});
  if (!verdict.allow && frame == Frame::kMain) refused_main_frame();
  if (verdict.ask) ask(std::move(*verdict.ask));
  return verdict;
}

// The user's one click decides. A page that keeps asking has one notice, which the user may close
// (it is then quiet for a while) unless it is all the window has to offer: a page of the shell's
// own, or one whose process died.
void WindowController::ask(Question question) {
  if (shows_own_page() || page_gone_) question.notice.close.clear();
  notices_.post(NoticeSlot::kQuestion, std::move(question.notice),
                [this, confirmed = std::move(question.confirmed)] {
                  notices_.withdraw(NoticeSlot::kQuestion);
                  if (confirmed) confirmed();
                });
}

// The start page stays on screen while its navigation went to the browser (a sign-in the service
// asked for): the user may come back without finishing it, and must have a way to the panel.
void WindowController::refused_main_frame() {
  if (!shows_own_page() && !page_gone_) return;
  went_elsewhere_ = true;
  if (!elsewhere_notice_.text.empty()) expect_notice();
}

void WindowController::expect_notice() {
  if (notices_.holds(NoticeSlot::kWaiting) || notice_timer_) return;
  notice_timer_ = platform_.after(kNoticeDelay, [this] {
    notice_timer_.reset();
    show_waiting_notice();
  });
}

void WindowController::show_waiting_notice() {
  if (retry_.pending() && !retrying_notice_.text.empty())
    return (void)notices_.post(NoticeSlot::kWaiting, retrying_notice_, [this] { retry_now(); });
  if (went_elsewhere_ && (shows_own_page() || page_gone_) && !elsewhere_notice_.text.empty())
    notices_.post(NoticeSlot::kWaiting, elsewhere_notice_, [this] {
      clear_waiting_notice();
      load(home_url_);
    });
}

void WindowController::clear_waiting_notice() {
  notice_timer_.reset();
  went_elsewhere_ = false;
  notices_.withdraw(NoticeSlot::kWaiting);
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
  shell_loads(target);
  window_.run_script("location.replace(" +
                     nlohmann::json(target).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                     ")");
}

bool WindowController::may_download(std::string_view target, bool main_frame) {
  bool by_click = !clicked_.empty() && clicked_ == target;
  bool by_own_load =
      main_frame && main_load_ && !main_load_->refused &&
      (main_load_->initiator == Initiator::kShell || main_load_->initiator == Initiator::kOwnPage);
  if (!by_click && !by_own_load) return false;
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

// Who started a navigation, from what the platform says: the origin of the document (macOS), or
// how that document stands to the target (WebKitGTK). While the page on screen is the shell's own,
// every document in the window is the shell's (its pages hold no other site's). Otherwise a document
// of another site that moves the window to a page of some third site cannot be told from the
// window's own page doing so: unknown.
Initiator WindowController::initiator_of(std::string_view target, const NavigationFacts& facts) const {
  if (facts.starter == Starter::kShell) return Initiator::kShell;
  if (shows_own_page()) return Initiator::kOwnPage;
  switch (facts.starter) {
    case Starter::kSameOrigin:
    case Starter::kSameSite:
      return may_show(target) ? Initiator::kOwnPage : Initiator::kOtherPage;
    case Starter::kCrossSite:
      return may_show(target) ? Initiator::kOtherPage : Initiator::kUnknown;
    case Starter::kShell:
    case Starter::kUnknown:
      break;
  }
  if (facts.initiator_origin.empty()) return Initiator::kUnknown;
  if (facts.initiator_origin == kLocalOrigin) return Initiator::kOwnPage;
  return may_show(facts.initiator_origin) ? Initiator::kOwnPage : Initiator::kOtherPage;
}

// Judged as the top-level page's: at once if it was known to be when it was let through, else now.
bool WindowController::judged_as_main(std::string_view target) {
  Navigation* navigation = remembered(target);
  if (navigation && navigation->main_known) return true;
  bool allowed = judge(target, Frame::kMain, navigation && navigation->user_initiated, false,
                       navigation ? navigation->initiator : Initiator::kUnknown)
                     .allow;
  if (allowed && navigation) navigation->main_known = true;
  return allowed;
}

bool WindowController::is_shell_only(std::string_view target) const {
  return detail::is_shell_only(target, shell_only_);
}

// The shell's own load that has not started yet. Its address carries what only the shell knows (a
// one-time code from a deep link), so no page can ask for the same one.
bool WindowController::is_shell_load(std::string_view target) const {
  return !shell_load_.empty() && target == shell_load_;
}

WindowController::Navigation* WindowController::remembered(std::string_view target) {
  auto found = std::find_if(recent_.rbegin(), recent_.rend(),
                            [target](const Navigation& navigation) { return navigation.target == target; });
  return found != recent_.rend() ? &*found : nullptr;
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

// What the window says of a page it could not show, in place of trying again by itself: the last
// frame stays, and the user decides.
void WindowController::report_load_error(LoadErrorKind kind, std::string_view target) {
  retry_timer_.reset();
  retry_.succeeded();
  clear_waiting_notice();
  std::string address(target);
  switch (kind) {
    case LoadErrorKind::kCertificate:
      return post_load_error(page_notices_.certificate, [this, address] { load(address); });
    case LoadErrorKind::kCaptivePortal: {
      // Back by itself once the system reports the network whole again (the watch tries what is
      // pending), as after the user signs in to the portal in the browser.
      if (LoadRetry::worth_retrying(address)) (void)retry_.failed(address);
      auto probe = portal_probe_address(address);
      return post_load_error(page_notices_.portal, [this, probe] {
        if (probe && app_) platform_.open_external(*app_, *probe, [](Result<>) {});
      });
    }
    case LoadErrorKind::kServerError:  // an answer that could not be read; a status comes with its page
      return post_server_error("", address);
    case LoadErrorKind::kOffline:
      break;
  }
}

// The user's click tries again, once; closing the notice leaves the page as it is.
void WindowController::post_load_error(const Notice& notice, std::function<void()> chosen) {
  if (notice.text.empty()) return;
  Notice shown = notice;
  // A start page that could not hand off is all the window has: its one way on stays.
  if (shows_own_page() || page_gone_) shown.close.clear();
  notices_.post(NoticeSlot::kLoadError, std::move(shown), [this, chosen = std::move(chosen)] {
    notices_.withdraw(NoticeSlot::kLoadError);
    chosen();
  });
}

void WindowController::main_response(std::string_view target, int status) {
  if (is_server_error(status))
    server_error_.emplace(std::string(target), status);
  else
    server_error_.reset();
}

// A page that commits ends what was said of the last one, unless it is the server's error page.
void WindowController::settle_load_error(std::string_view target) {
  auto failed = std::exchange(server_error_, std::nullopt);
  notices_.withdraw(NoticeSlot::kLoadError);
  notices_.withdraw(NoticeSlot::kUnresponsive);
  unresponsive_timer_.reset();
  if (failed && failed->first == target)
    post_server_error(" (" + std::to_string(failed->second) + ")", target);
}

void WindowController::post_server_error(std::string_view status, std::string_view target) {
  Notice notice = page_notices_.server_error;
  notice.text = with_value(notice.text, status);
  // A one-time address is never sent twice: trying again goes home.
  std::string again = is_shell_only(target) ? home_url_ : std::string(target);
  post_load_error(notice, [this, again] { load(again); });
}

void WindowController::responsiveness_changed(bool responsive) {
  if (responsive) {
    unresponsive_timer_.reset();
    return notices_.withdraw(NoticeSlot::kUnresponsive);
  }
  if (unresponsive_timer_ || page_notices_.unresponsive.text.empty()) return;
  unresponsive_timer_ = platform_.after(kUnresponsiveDelay, [this] {
    unresponsive_timer_.reset();
    Notice notice = page_notices_.unresponsive;
    notice.close.clear();  // the page cannot be used meanwhile: the notice is the way on
    notices_.post(NoticeSlot::kUnresponsive, std::move(notice), [this] {
      // Read before the process ends: the view forgets its address with it.
      std::string shown = window_.uri();
      window_.end_web_process();
      page_lost(shown);
    });
  });
}

void WindowController::download_finished(std::string_view path) {
  auto slash = path.rfind('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  Notice notice = page_notices_.downloaded;
  if (notice.text.empty()) return;
  notice.text = with_value(notice.text, name);
  notices_.post(NoticeSlot::kDownload, std::move(notice), [this, file = std::string(path)] {
    notices_.withdraw(NoticeSlot::kDownload);
    if (app_) platform_.reveal(*app_, file, [](Result<>) {});
  });
}

void WindowController::download_failed(std::string_view name) {
  Notice notice = page_notices_.download_failed;
  if (notice.text.empty()) return;
  notice.text = with_value(notice.text, name);
  notices_.post(NoticeSlot::kDownload, std::move(notice),
                [this] { notices_.withdraw(NoticeSlot::kDownload); });
}

PermissionAnswer WindowController::permission_asked(PagePermission kind, Frame frame) const {
  return permission_answer(kind, holds_grants(window_.uri()), frame);
}

PermissionState WindowController::permission_queried(std::string_view name) const {
  return permission_state(permission_of_query(name), holds_grants(window_.uri()));
}

std::optional<std::string> WindowController::granted_home_origin() const {
  if (!holds_grants(home_url_)) return std::nullopt;
  return standard_origin_of(home_url_);
}

bool WindowController::holds_grants(std::string_view address) const {
  if (!holds_grants_) return false;
  auto parsed = url::parse(address);
  try {
    return parsed && holds_grants_(*parsed);
  } catch (...) {
    return false;  // a rule that fails grants nothing
  }
}

Starter starter_of_fetch_site(std::string_view value) {
  if (value == "none") return Starter::kShell;
  if (value == "same-origin") return Starter::kSameOrigin;
  if (value == "same-site") return Starter::kSameSite;
  if (value == "cross-site") return Starter::kCrossSite;
  return Starter::kUnknown;
}

std::string standard_origin_of(std::string_view url) {
  auto parsed = url::parse(url);
  return parsed ? parsed->origin() : "null";
}

}  // namespace webshell::detail
