#pragma once
// When a page's file field opens the system's file picker, and how: only for the user's own click
// or key press in the view a moment before (a page or an advert that opens it by itself gets a
// cancelled choice), one picker per action and one at a time; for one file, several, or a folder
// where the platform lets the field ask for one. Backends report input, ask before showing the
// picker and say when it is gone. Main thread.
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "webshell/page_requests.h"

namespace webshell::detail {

// What a file field asks for, as the platform tells it.
struct FileRequest {
  bool multiple = false;     // the field's `multiple`
  bool directories = false;  // the field takes a folder (macOS says so; WebKitGTK never does)
  bool limited = false;      // the field's `accept` names the kinds of file it wants
};

// The picker a backend shows, modal to the window.
struct PickerPlan {
  std::string title = {};
  std::string accept = {};  // its button
  bool multiple = false;
  bool directories = false;
  // With `limited`: a filter of the page's kinds, chosen at first, and one of every file, since
  // `accept` is the page's hint, not a rule.
  std::string page_filter = {};
  std::string all_files = {};
  bool operator==(const PickerPlan&) const = default;
};

class FilePickers {
 public:
  using Clock = std::chrono::steady_clock;
  // As for printing: WebKit lets a click's gesture carry through timers this long.
  static constexpr Clock::duration kGestureLasts = std::chrono::seconds(1);

  explicit FilePickers(PageRequestTexts texts) : texts_(std::move(texts)) {}

  // The user pressed a button, a key or the screen in the view.
  void user_acted(Clock::time_point now) { last_action_ = now; }
  // A field asks for the picker now. None: refused, and the backend cancels the request. A yes
  // uses the action up.
  std::optional<PickerPlan> asked(const FileRequest& request, Clock::time_point now);
  // The picker shown last is gone (chosen, cancelled, or its window closed).
  void closed() { open_ = false; }

 private:
  PageRequestTexts texts_;
  std::optional<Clock::time_point> last_action_ = {};
  bool open_ = false;
};

}  // namespace webshell::detail
