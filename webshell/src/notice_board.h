#pragma once
// Which of the things the window has to say is on screen. Each kind of notice has a slot; one
// notice shows at a time, the most pressing one held, and the others come back as it goes. A
// notice posted again in its slot replaces it in place, so a page that keeps causing one (an
// advert that asks in a loop) gets one notice, not a flood; once the user closes a slot it stays
// quiet for a while. Portable; main thread.
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

#include "platform.h"

namespace webshell::detail {

// Least pressing first.
enum class NoticeSlot {
  kDownload,      // a download finished or failed
  kWaiting,       // the window waits for a page: offline and retrying, or a sign-in in the browser
  kLoadError,     // a page that cannot be shown as it is (a certificate, a network sign-in, a server)
  kUnresponsive,  // the page stopped answering
  kQuestion,      // the shell cannot tell who asked for something: the user's one click decides
};
inline constexpr std::size_t kNoticeSlots = 5;

class NoticeBoard {
 public:
  using Clock = std::chrono::steady_clock;
  // After the user closes a slot's notice, that slot posts nothing for this long.
  static constexpr std::chrono::seconds kQuietAfterClose{30};

  // `window` and `platform` (its clock) outlive the board.
  NoticeBoard(NativeWindow& window, const Platform& platform) : window_(window), platform_(platform) {}

  // Puts `notice` in `slot`, replacing what it held; on screen unless a more pressing one is.
  // `chosen` runs on a click of its action; the notice stays until withdrawn. False when the slot
  // is quiet after the user closed it.
  bool post(NoticeSlot slot, Notice notice, std::function<void()> chosen);
  void withdraw(NoticeSlot slot);
  bool holds(NoticeSlot slot) const { return entry(slot).has_value(); }
  // The slot on screen, if any.
  std::optional<NoticeSlot> shown() const { return shown_; }

 private:
  struct Entry {
    Notice notice;
    std::function<void()> chosen;
  };

  std::optional<Entry>& entry(NoticeSlot slot) { return entries_[static_cast<std::size_t>(slot)]; }
  const std::optional<Entry>& entry(NoticeSlot slot) const {
    return entries_[static_cast<std::size_t>(slot)];
  }
  std::optional<NoticeSlot> most_pressing() const;
  void show(NoticeSlot slot);
  void refresh();
  void answered(NoticeSlot slot, NoticeAnswer answer);

  NativeWindow& window_;
  const Platform& platform_;
  std::array<std::optional<Entry>, kNoticeSlots> entries_;
  std::array<std::optional<Clock::time_point>, kNoticeSlots> closed_at_;
  std::optional<NoticeSlot> shown_;
};

}  // namespace webshell::detail
