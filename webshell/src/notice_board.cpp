#include "notice_board.h"

#include <utility>

namespace webshell::detail {

bool NoticeBoard::post(NoticeSlot slot, Notice notice, std::function<void()> chosen) {
  auto& closed = closed_at_[static_cast<std::size_t>(slot)];
  if (closed && platform_.now() - *closed < kQuietAfterClose) return false;
  closed.reset();
  // The same notice again keeps its place on screen, and is not announced again.
  bool same = shown_ == slot && entry(slot) && entry(slot)->notice == notice;
  entry(slot) = Entry{std::move(notice), std::move(chosen)};
  if (!same && (!shown_ || *shown_ <= slot)) show(slot);
  return true;
}

void NoticeBoard::withdraw(NoticeSlot slot) {
  if (!entry(slot)) return;
  entry(slot).reset();
  if (shown_ == slot) refresh();
}

std::optional<NoticeSlot> NoticeBoard::most_pressing() const {
  for (std::size_t i = kNoticeSlots; i-- > 0;)
    if (entries_[i]) return static_cast<NoticeSlot>(i);
  return std::nullopt;
}

void NoticeBoard::show(NoticeSlot slot) {
  shown_ = slot;
  window_.show_notice(entry(slot)->notice, [this, slot](NoticeAnswer answer) { answered(slot, answer); });
}

void NoticeBoard::refresh() {
  if (auto next = most_pressing()) return show(*next);
  shown_.reset();
  window_.hide_notice();
}

void NoticeBoard::answered(NoticeSlot slot, NoticeAnswer answer) {
  if (!entry(slot)) return;  // answered after it was withdrawn
  if (answer == NoticeAnswer::kClosed) {
    closed_at_[static_cast<std::size_t>(slot)] = platform_.now();
    return withdraw(slot);
  }
  // The action may post or withdraw notices, this one included: it runs from a copy.
  if (auto chosen = entry(slot)->chosen) chosen();
}

}  // namespace webshell::detail
