#pragma once
// When a page's window.print() may open the print window: only for the user's own click or key
// press in the view a moment before, as WebKit lets a click's gesture carry through a timer. A
// page that prints by itself (an advert, a script on load) is refused, and one gesture opens the
// print window once. Backends report input and ask before showing the print window. Main thread.
#include <chrono>
#include <optional>

namespace webshell::detail {

class PrintRequests {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kGestureLasts = std::chrono::seconds(1);

  // The user pressed a button, a key or the screen in the view.
  void user_acted(Clock::time_point now = Clock::now()) { last_action_ = now; }

  // Whether the page may open the print window now; a yes uses the gesture up.
  bool may_print(Clock::time_point now = Clock::now()) {
    bool asked = last_action_ && now >= *last_action_ && now - *last_action_ <= kGestureLasts;
    last_action_.reset();
    return asked;
  }

 private:
  std::optional<Clock::time_point> last_action_;
};

}  // namespace webshell::detail
