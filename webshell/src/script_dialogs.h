#pragma once
// What the window does when a page asks for a script dialog (alert, confirm, prompt, or the
// question before a page that wants to be kept is left): whether it is shown, what it says, and
// whom it names. Each names the site of the document that asks, as the platform tells it, so an
// advert's frame never speaks as the panel. Once dialogs from one site come in quick succession,
// the dialog offers to stop that site's further dialogs until the next top-level page; a stopped
// site's dialogs are answered at once, as dismissed. Closing the window or quitting never waits
// for one. Backends report each request and the user's answer, and draw the plan. Main thread.
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "webshell/page_requests.h"

namespace webshell::detail {

enum class DialogKind { kAlert, kConfirm, kPrompt, kLeave };

// The document that asks, as far as the platform names it.
struct DialogAsker {
  // Its origin, "scheme://host[:port]"; "null" for one without an origin of its own; empty when the
  // platform does not say.
  std::string origin = {};
  bool main_frame = false;
};

// The dialog a backend draws: modal to the window, the page's message as plain text.
struct DialogPlan {
  DialogKind kind = DialogKind::kAlert;
  std::string title = {};    // names who asks
  std::string message = {};  // the page's words, shortened when very long
  std::string accept = {};   // the default button
  std::string cancel = {};   // the other button; empty for an alert
  bool input = false;        // a prompt's text field, holding `text` at first
  std::string text = {};
  std::string stop = {};  // when not empty, a check box: no more dialogs from this site until the next page

  bool operator==(const DialogPlan&) const = default;
};

// What the page is told.
struct DialogAnswer {
  bool accepted = false;  // OK or Leave; a dismissed confirm is false, a dismissed prompt null
  std::string text = {};  // a prompt's, when accepted
  bool operator==(const DialogAnswer&) const = default;
};

class ScriptDialogs {
 public:
  using Clock = std::chrono::steady_clock;
  // A dialog that comes within this long of the user's answer to the site's last one follows it
  // in quick succession.
  static constexpr Clock::duration kQuickSuccession = std::chrono::seconds(3);
  // The offer to stop comes with the dialog that follows this many in quick succession.
  static constexpr int kOfferAfter = 2;
  // Longer messages are cut (at a character's boundary) and end in an ellipsis.
  static constexpr std::size_t kMessageLimit = 4000;

  // `own_name` names the shell's own pages (the local origin).
  ScriptDialogs(PageRequestTexts texts, std::string own_name);

  // The top-level page committed `url`: every site may ask again.
  void page_loaded(std::string_view url);
  // A page asks for a dialog now. None: it is not shown, and the page gets `unanswered(kind)` at once.
  std::optional<DialogPlan> asked(DialogKind kind, const DialogAsker& asker, std::string_view message,
                                  std::string_view default_text, Clock::time_point now);
  // The user answered the dialog shown for `asker`; `stop`: with the offer's check box ticked.
  void answered(const DialogAsker& asker, bool stop, Clock::time_point now);
  // What a page gets for a dialog never shown (stopped, or its window gone): dismissed, except that
  // a page being left is let go.
  static DialogAnswer unanswered(DialogKind kind);

 private:
  struct Streak {
    int count = 0;  // dialogs in quick succession, the latest one included
    std::optional<Clock::time_point> answered_at;
    bool stopped = false;
  };

  std::string title_for(DialogKind kind, const DialogAsker& asker) const;
  std::optional<std::string> site_of(const std::string& origin) const;

  PageRequestTexts texts_;
  std::string own_name_ = {};
  std::string top_origin_ = {};
  std::map<std::string, Streak> streaks_;  // by the asker's origin, "" for one not named
};

// `text` cut to at most `limit` bytes at a UTF-8 character's boundary, with "…" when cut.
std::string shortened(std::string_view text, std::size_t limit);

}  // namespace webshell::detail
