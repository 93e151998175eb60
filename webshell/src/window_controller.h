#pragma once
// What a window does with its web view's events beyond passing them to the platform: the
// navigation policy, told only what the platform says for certain (asked again as it learns which
// frame a navigation loads and who started it); questions for the user where it cannot tell;
// addresses only the shell loads; bringing back a page that failed for want of a network or whose
// web process died, never repeating a one-time load; keeping the top-level page on addresses it
// may show; saying so when it waits for a page; and vouching for downloads. Backends report native
// events here and carry out the answers. Main thread.
//
// The order events arrive in, per backend:
// - WebKitGTK: navigation_requested (the view's decide-policy; a redirect's carries its frame and
//   initiator from the engine's own request headers, any other knows neither), then, for the
//   top-level page, request_made (the web-process extension, as the request leaves; it reaches the
//   shell before any later event of that load, since both come over the same connection in order),
//   main_frame_started / main_frame_redirected (load-changed), response_allowed (frame named),
//   committed or load_failed. The web process names the frame and the initiator only as a request
//   leaves, so a top-level request may leave before it is judged: nothing of its answer is used.
// - WKWebView: navigation_requested (frame and initiating document named), main_frame_started,
//   main_frame_redirected, response_allowed, committed or load_failed.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "load_errors.h"
#include "load_retry.h"
#include "notice_board.h"
#include "permission_table.h"
#include "platform.h"

namespace webshell::detail {

class WindowController {
 public:
  // How long the window waits without the page it expects before it says so.
  static constexpr std::chrono::seconds kNoticeDelay{4};

  // How long the web process may stay unresponsive, past the engine's own wait, before the window
  // offers to reload the page.
  static constexpr std::chrono::seconds kUnresponsiveDelay{2};

  // `window` and `platform` outlive the controller; `config` gives the policy, what the top-level
  // page may show, and where to go back to; `shell_only` the address prefixes only the shell loads;
  // `app` (which outlives it too) the browser and file manager the notices lead to.
  WindowController(Platform& platform, NativeWindow& window, const WindowConfig& config,
                   std::vector<std::string> shell_only = {}, App* app = nullptr);

  // The user clicked (or otherwise chose) a link to `target`, in any frame.
  void clicked(std::string_view target);
  // A navigation the web view asks about before its request is made; a new-window request is
  // judged but never allowed.
  bool navigation_requested(std::string_view target, const NavigationFacts& facts);
  // The shell loads `target` in the top-level page itself (its start, a code exchange).
  void shell_loads(std::string_view target);

  // For backends that learn the frame only as a navigation's request leaves: the request of the
  // top-level page's navigation, with who started it (`facts.starter`) and whether a redirect led
  // there. False: the policy refuses it there, and the backend stops the load.
  bool request_made(std::string_view target, const NavigationFacts& facts);

  // The top-level page started loading `reported` (which may still be the page it shows, if the
  // platform cannot tell yet), or was redirected to `target`. False: the backend stops the load.
  bool main_frame_started(std::string_view reported);
  bool main_frame_redirected(std::string_view target);
  // The response to a navigation, its frame now named in `facts`.
  bool response_allowed(std::string_view target, const NavigationFacts& facts);

  // The top-level page committed `target`: retrying ends; a page the window may not show
  // (about:blank, say) is left for the last one it could.
  void committed(std::string_view target);
  // The top-level page's load of `target` failed for a reason other than a cancel or the policy.
  // Only a failure for want of a connection is tried again by itself (load_errors.h).
  void load_failed(std::string_view target, LoadFailure failure = LoadFailure::kNoConnection);
  // The top-level page's response to `target` came with HTTP `status`; one of 500 or more shows the
  // server's error notice over the page it commits.
  void main_response(std::string_view target, int status);
  // The web process of the page died (a crash, or over its memory limit): the page comes back.
  void web_process_terminated();
  // The user asked for the page again (`bypass_cache`: past the cache too). A page waiting to be
  // tried again is tried at once; an address only the shell loads (a one-time code's) gives way to
  // the home address, and a page sent as a form is asked for again by its address alone, so that
  // nothing is sent twice. A reload that fails is tried again as the shell's own load.
  void reload(bool bypass_cache);

  // A response the view would save rather than show: allowed when the top-level page's own load
  // (the shell's, or one its own pages started) or the user's click asked for it (one click, one
  // download). An allowed one is vouched for.
  bool may_download(std::string_view target, bool main_frame);
  // A download that started: vouched for, clicked for, or asked for by a document of the page's
  // own origin (`requesting_origin`, "null" when unknown).
  bool accepts_download(std::string_view target, std::string_view requesting_origin);

  // The web process stopped answering (false; a platform that never says so never calls this), or
  // answers again. Past kUnresponsiveDelay the window offers to reload the page, which ends the
  // process and brings the page back as after a crash.
  void responsiveness_changed(bool responsive);

  // A download the window let through was saved at `path`, or failed (`name`: the file's name, as
  // far as known).
  void download_finished(std::string_view path);
  void download_failed(std::string_view name);

  // What the window answers a page's request, and what a query for `name` reports (permission_table.h).
  PermissionAnswer permission_asked(PagePermission kind, Frame frame) const;
  PermissionState permission_queried(std::string_view name) const;
  // The origin of the window's home address when it holds the grants: its notifications are
  // allowed before any page asks.
  std::optional<std::string> granted_home_origin() const;

  // What the window says over its page; backends and the window's other parts post here too.
  NoticeBoard& notices() { return notices_; }

 private:
  // A navigation let through, and what the window knew of it then.
  struct Navigation {
    std::string target;
    bool user_initiated = false;
    bool main_known = false;  // judged as the top-level page's already
    bool get = true;
    Initiator initiator = Initiator::kUnknown;
  };
  // The top-level page's load in progress, from its first request to its commit or failure.
  struct MainLoad {
    std::string first;    // where it began
    std::string current;  // where its redirects have led
    // Who started it; its redirects are the servers' answers to that start and carry it.
    Initiator initiator = Initiator::kUnknown;
    bool user_initiated = false;
    bool get = true;
    bool judged = false;     // as the top-level page's, with who started it as far as known
    bool requested = false;  // its first request was reported, with who started it
    bool refused = false;    // refused here: what follows of it is refused quietly
    // The shell's own GET, or its own page's (the start page's hand-off): tried again after a failure.
    bool retryable(bool on_own_page) const {
      return get && (initiator == Initiator::kShell || (initiator == Initiator::kOwnPage && on_own_page));
    }
  };

  NavigationVerdict judge(std::string_view target, Frame frame, bool user_initiated, bool new_window,
                          Initiator initiator);
  bool judge_main_load(std::string_view target, bool redirect, const NavigationFacts& facts);
  void start_main_load(std::string_view target);
  Initiator initiator_of(std::string_view target, const NavigationFacts& facts) const;
  bool judged_as_main(std::string_view target);
  bool is_shell_only(std::string_view target) const;
  bool is_shell_load(std::string_view target) const;
  Navigation* remembered(std::string_view target);
  void remember(Navigation navigation);
  void ask(Question question);
  bool shows_own_page() const;
  bool may_show(std::string_view target) const;
  void load(const std::string& target);
  void bring_back(std::string target);
  void refused_main_frame();
  void expect_notice();
  void show_waiting_notice();
  void clear_waiting_notice();
  void schedule_retry(std::chrono::seconds delay);
  void retry_now();
  void page_lost(const std::string& shown);
  void report_load_error(LoadErrorKind kind, std::string_view target);
  void post_load_error(const Notice& notice, std::function<void()> chosen);
  void post_server_error(std::string_view status, std::string_view target);
  void settle_load_error(std::string_view target);
  bool holds_grants(std::string_view address) const;

  Platform& platform_;
  NativeWindow& window_;
  NavigationPolicy policy_;
  std::function<bool(const url::Url&)> may_show_;
  std::function<bool(const url::Url&)> holds_grants_;
  App* app_;
  PageNotices page_notices_;
  std::vector<std::string> shell_only_;
  std::string start_url_;
  std::string home_url_;
  NoticeBoard notices_;
  LoadRetry retry_;
  ReloadBudget reloads_;
  std::unique_ptr<Pending> retry_timer_;
  std::unique_ptr<Pending> notice_timer_;
  Notice retrying_notice_;
  Notice elsewhere_notice_;
  bool went_elsewhere_ = false;  // the start page's navigation was refused here (sent to the browser)
  bool recovering_ = false;      // a one-time load of the shell's gave way to the home address
  std::unique_ptr<Pending> network_watch_;
  std::deque<Navigation> recent_;  // the latest navigations let through
  std::optional<MainLoad> main_load_;
  std::string shell_load_;  // what the shell asked the top-level page to load, until it starts
  std::string committed_;   // the address the top-level page committed last
  std::string last_shown_;  // the latest address the top-level page committed and may show
  bool page_gone_ = false;  // the page's process died and nothing has committed since
  std::string clicked_;     // the target of the user's latest click, in any frame
  std::string approved_;    // a response judged here that the view is about to download
  std::optional<std::pair<std::string, int>> server_error_;  // the response that failed, until it commits
  std::unique_ptr<Pending> unresponsive_timer_;
};

// The URL standard's origin of a URL as text: "null" when it does not parse, and for the local
// scheme and any other non-web scheme (unlike webshell::origin_of, which names those too).
std::string standard_origin_of(std::string_view url);

}  // namespace webshell::detail
