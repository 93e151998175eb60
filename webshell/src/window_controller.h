#pragma once
// What a window does with its web view's events beyond passing them to the platform: the
// navigation policy, bringing back a page that failed for want of a network, and vouching for
// downloads. Backends report native events here and carry out the answers. Main thread.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "load_retry.h"
#include "platform.h"

namespace webshell::detail {

class WindowController {
 public:
  // `window` and `platform` outlive the controller.
  WindowController(Platform& platform, NativeWindow& window, NavigationPolicy policy);

  // The user clicked (or otherwise chose) a link to `target`, in any frame.
  void clicked(std::string_view target);
  // A navigation the web view asks about; a new-window request is judged but never allowed.
  bool navigation_requested(std::string_view target, NavigationFacts facts);
  // The top-level page's response, for backends that learn the frame only then: judged again, with
  // whether the user started the navigation that led to it.
  bool main_frame_response_allowed(std::string_view target) const;

  // A page committed: retrying ends.
  void committed();
  // Loading `target` failed for a reason other than a cancel or the policy.
  void load_failed(std::string_view target);

  // A response the view would save rather than show: allowed when the top-level page asked for it
  // or the user clicked for it (one click, one download). An allowed one is vouched for.
  bool may_download(std::string_view target, bool main_frame);
  // A download that started: vouched for, clicked for, or asked for by a document of the page's
  // own origin (`requesting_origin`, "null" when unknown).
  bool accepts_download(std::string_view target, std::string_view requesting_origin);

 private:
  void schedule_retry(std::chrono::seconds delay);
  void retry_now();
  void remember_navigation(std::string_view target, bool user_initiated);
  bool user_started(std::string_view target) const;

  Platform& platform_;
  NativeWindow& window_;
  NavigationPolicy policy_;
  LoadRetry retry_;
  std::unique_ptr<Pending> retry_timer_;
  std::unique_ptr<Pending> network_watch_;
  // The latest navigations let through, and whether the user started each.
  std::vector<std::pair<std::string, bool>> recent_navigations_;
  std::string clicked_;   // the target of the user's latest click, in any frame
  std::string approved_;  // a response judged here that the view is about to download
};

// The URL standard's origin of a URL as text: "null" when it does not parse, and for the local
// scheme and any other non-web scheme (unlike webshell::origin_of, which names those too).
std::string standard_origin_of(std::string_view url);

}  // namespace webshell::detail
