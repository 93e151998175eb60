#include "script_dialogs.h"

#include <utility>

#include "webshell/assets.h"
#include "webshell/bridge.h"

namespace webshell::detail {

namespace {

std::string with_site(std::string_view text, std::string_view site) {
  std::string result(text);
  if (auto at = result.find("{site}"); at != std::string::npos) result.replace(at, 6, site);
  return result;
}

}  // namespace

ScriptDialogs::ScriptDialogs(PageRequestTexts texts, std::string own_name)
    : texts_(std::move(texts)), own_name_(std::move(own_name)) {}

void ScriptDialogs::page_loaded(std::string_view url) {
  top_origin_ = origin_of(url);
  streaks_.clear();
}

std::optional<DialogPlan> ScriptDialogs::asked(DialogKind kind, const DialogAsker& asker,
                                               std::string_view message, std::string_view default_text,
                                               Clock::time_point now) {
  Streak& streak = streaks_[asker.origin];
  if (streak.stopped) return std::nullopt;
  bool quick =
      streak.answered_at && now >= *streak.answered_at && now - *streak.answered_at <= kQuickSuccession;
  streak.count = quick ? streak.count + 1 : 1;
  streak.answered_at.reset();  // until this one is answered, nothing follows it

  DialogPlan plan;
  plan.kind = kind;
  plan.title = title_for(kind, asker);
  if (kind == DialogKind::kLeave) {
    plan.message = texts_.leave_message;
    plan.accept = texts_.leave;
    plan.cancel = texts_.stay;
  } else {
    plan.message = shortened(message, kMessageLimit);
    plan.accept = texts_.ok;
    if (kind != DialogKind::kAlert) plan.cancel = texts_.cancel;
    plan.input = kind == DialogKind::kPrompt;
    if (plan.input) plan.text = shortened(default_text, kMessageLimit);
  }
  if (streak.count > kOfferAfter) plan.stop = texts_.stop_dialogs;
  return plan;
}

void ScriptDialogs::answered(const DialogAsker& asker, bool stop, Clock::time_point now) {
  Streak& streak = streaks_[asker.origin];
  streak.answered_at = now;
  // Only where it was offered: a page cannot have its dialogs stopped by anything but the user.
  if (stop && streak.count > kOfferAfter) streak.stopped = true;
}

DialogAnswer ScriptDialogs::unanswered(DialogKind kind) {
  DialogAnswer answer;
  answer.accepted = kind == DialogKind::kLeave;
  return answer;
}

std::string ScriptDialogs::title_for(DialogKind kind, const DialogAsker& asker) const {
  if (kind == DialogKind::kLeave) return texts_.leave_title;
  auto site = site_of(asker.origin);
  if (!site) return texts_.unknown_says;
  bool embedded = !asker.main_frame && asker.origin != top_origin_;
  return with_site(embedded ? texts_.embedded_says : texts_.says, *site);
}

// "host[:port]" of an origin; the shell's own pages by the application's name; none for a document
// without an origin of its own, or one the platform does not name.
std::optional<std::string> ScriptDialogs::site_of(const std::string& origin) const {
  if (origin.empty() || origin == "null") return std::nullopt;
  if (origin == kLocalOrigin) return own_name_;
  auto host = origin.find("://");
  if (host == std::string::npos || host + 3 >= origin.size()) return std::nullopt;
  return origin.substr(host + 3);
}

std::string shortened(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t end = limit;
  // Back to the first byte of a character: continuation bytes are 10xxxxxx.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "…";
}

}  // namespace webshell::detail
