#pragma once
// What a window does with its web view's events beyond passing them to the platform: the
// navigation policy (asked again once a platform learns which frame a navigation loads), bringing
// back a page that failed for want of a network or whose web process died, keeping the top-level
// page on addresses it may show, saying so when it waits for a page, and vouching for downloads. Backends
// report native events here and carry out the answers. Main thread.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "load_retry.h"
#include "platform.h"

namespace webshell::detail {

class WindowController {
 public:
  // How long the window waits without the page it expects before it says so.
  static constexpr std::chrono::seconds kNoticeDelay{4};

  // `window` and `platform` outlive the controller; `config` gives the policy, what the top-level
  // page may show, and where to go back to.
  WindowController(Platform& platform, NativeWindow& window, const WindowConfig& config);

  // The user clicked (or otherwise chose) a link to `target`, in any frame.
  void clicked(std::string_view target);
  // A navigation the web view asks about; a new-window request is judged but never allowed.
  bool navigation_requested(std::string_view target, const NavigationFacts& facts);
  // The shell loads `target` in the top-level page itself (its start, a code exchange): a
  // navigation of the top-level page by construction, which a failure may retry.
  void shell_loads(std::string_view target);

  // For backends that learn the frame only later: the top-level page started loading `reported`
  // (which may still be the page it shows, if the platform cannot tell yet), or was redirected to
  // it. False: the policy refuses it there, and the backend stops the load.
  bool main_frame_started(std::string_view reported);
  bool main_frame_redirected(std::string_view target);
  // The response to a navigation, now known to be the top-level page's or a frame's: judged again,
  // with what was known of the navigation that led to it.
  bool response_allowed(std::string_view target, bool main_frame);

  // The top-level page committed `target`: retrying ends; a page the window may not show
  // (about:blank, say) is left for the last one it could.
  void committed(std::string_view target);
  // The top-level page's load of `target` failed for a reason other than a cancel or the policy.
  void load_failed(std::string_view target);
  // The web process of the page died (a crash, or over its memory limit): the page comes back.
  void web_process_terminated();
  // The user asked for the page again (`bypass_cache`: past the cache too). A page waiting to be
  // tried again is tried at once; one that only the shell loads (an address it was told to load,
  // such as a one-time code's, or its start page) gives way to the home address, and one sent as a
  // form is asked for again by its address alone, so that nothing is sent twice.
  void reload(bool bypass_cache);

  // A response the view would save rather than show: allowed when the top-level page asked for it
  // or the user clicked for it (one click, one download). An allowed one is vouched for.
  bool may_download(std::string_view target, bool main_frame);
  // A download that started: vouched for, clicked for, or asked for by a document of the page's
  // own origin (`requesting_origin`, "null" when unknown).
  bool accepts_download(std::string_view target, std::string_view requesting_origin);

 private:
  // A navigation let through, and what the window knew of it then.
  struct Navigation {
    std::string target;
    bool user_initiated = false;
    bool main_known = false;  // judged as the top-level page's already
    bool retryable = false;   // the shell's own GET, which may be tried again after a failure
    std::string initiator;
    bool get = true;
  };
  // The top-level page's load in progress: where it began, and whether a failure retries it.
  struct MainLoad {
    std::string first;
    bool retryable = false;
  };

  bool judged_as_main(std::string_view target);
  Navigation* remembered(std::string_view target);
  const Navigation* remembered(std::string_view target) const;
  void remember(Navigation navigation);
  bool shows_own_page() const;
  bool may_show(std::string_view target) const;
  void load(const std::string& target);
  void expect_shell_load(std::string_view target);
  void bring_back(const std::string& target);
  void refused_main_frame();
  void expect_notice();
  void show_waiting_notice();
  void clear_notice();
  void schedule_retry(std::chrono::seconds delay);
  void retry_now();

  Platform& platform_;
  NativeWindow& window_;
  NavigationPolicy policy_;
  std::function<bool(const url::Url&)> may_show_;
  std::string start_url_;
  std::string home_url_;
  LoadRetry retry_;
  ReloadBudget reloads_;
  std::unique_ptr<Pending> retry_timer_;
  std::unique_ptr<Pending> notice_timer_;
  Notice retrying_notice_;
  Notice elsewhere_notice_;
  bool notice_shown_ = false;
  bool went_elsewhere_ = false;  // the start page's navigation was refused here (sent to the browser)
  std::unique_ptr<Pending> network_watch_;
  std::deque<Navigation> recent_;  // the latest navigations let through
  std::optional<MainLoad> main_load_;
  std::string shell_load_;  // what the shell asked the top-level page to load, until it starts
  std::string own_load_;    // what this controller itself is about to load
  std::string told_load_;   // the latest address the shell was told to load from outside
  std::string committed_;   // the address the top-level page committed last
  std::string last_shown_;  // the latest address the top-level page committed and may show
  bool page_gone_ = false;  // the page's process died and nothing has committed since
  std::string clicked_;     // the target of the user's latest click, in any frame
  std::string approved_;    // a response judged here that the view is about to download
};

// The URL standard's origin of a URL as text: "null" when it does not parse, and for the local
// scheme and any other non-web scheme (unlike webshell::origin_of, which names those too).
std::string standard_origin_of(std::string_view url);

}  // namespace webshell::detail
