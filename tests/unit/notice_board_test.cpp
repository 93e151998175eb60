#include "notice_board.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "stand_in_platform.h"

namespace {

using namespace std::chrono_literals;
using webshell::Notice;
using webshell::detail::NoticeBoard;
using webshell::detail::NoticeSlot;
using webshell::testing::StandInPlatform;
using webshell::testing::StandInWindow;
using webshell::testing::StandInWindowRecord;

struct Board {
  StandInPlatform platform;
  std::shared_ptr<StandInWindowRecord> record = std::make_shared<StandInWindowRecord>();
  StandInWindow window{record};
  NoticeBoard board{window, platform};
  std::vector<std::string> chosen;

  bool post(NoticeSlot slot, const std::string& text, bool closable = false) {
    return board.post(slot, {text, "Agir", closable ? "Fechar" : ""},
                      [this, text] { chosen.push_back(text); });
  }
  std::string on_screen() const { return record->notice ? record->notice->text : "<none>"; }
};

}  // namespace

// One notice at a time, the most pressing one; the others come back as it goes, and each action is
// its own notice's.
TEST(NoticeBoard, TheMostPressingShowsAndTheRestWait) {
  Board b;
  b.post(NoticeSlot::kDownload, "baixado");
  b.post(NoticeSlot::kQuestion, "entrar?");
  b.post(NoticeSlot::kWaiting, "sem conexão");  // less pressing: waits behind the question
  EXPECT_EQ(b.on_screen(), "entrar?");
  b.record->notice_chosen();
  EXPECT_EQ(b.chosen, std::vector<std::string>{"entrar?"});
  EXPECT_EQ(b.on_screen(), "entrar?");  // the action decides whether its notice goes
  b.board.withdraw(NoticeSlot::kQuestion);
  EXPECT_EQ(b.on_screen(), "sem conexão");
  b.board.withdraw(NoticeSlot::kWaiting);
  EXPECT_EQ(b.on_screen(), "baixado");
  b.board.withdraw(NoticeSlot::kDownload);
  EXPECT_EQ(b.on_screen(), "<none>");
  EXPECT_FALSE(b.board.shown());
}

// A page that causes the same notice again and again has one notice on screen, announced once;
// a new text in the same slot replaces it.
TEST(NoticeBoard, TheSameNoticeAgainIsNotAFlood) {
  Board b;
  for (int i = 0; i < 50; ++i) b.post(NoticeSlot::kQuestion, "entrar?", true);
  EXPECT_EQ(b.record->notices_shown, 1);
  b.post(NoticeSlot::kQuestion, "abrir?", true);
  EXPECT_EQ(b.record->notices_shown, 2);
  EXPECT_EQ(b.on_screen(), "abrir?");
}

// Once the user closes a notice, its slot stays quiet for a while, whatever a page keeps asking;
// other slots are not held back.
TEST(NoticeBoard, AClosedSlotIsQuietForAWhile) {
  Board b;
  b.post(NoticeSlot::kQuestion, "entrar?", true);
  b.record->notice_closed();
  EXPECT_EQ(b.on_screen(), "<none>");
  EXPECT_TRUE(b.chosen.empty());
  b.platform.clock.now += NoticeBoard::kQuietAfterClose - 1s;
  EXPECT_FALSE(b.post(NoticeSlot::kQuestion, "entrar?", true));
  EXPECT_TRUE(b.post(NoticeSlot::kDownload, "baixado", true));
  EXPECT_EQ(b.on_screen(), "baixado");
  b.platform.clock.now += 1s;
  EXPECT_TRUE(b.post(NoticeSlot::kQuestion, "entrar?", true));
  EXPECT_EQ(b.on_screen(), "entrar?");
}

// An answer that comes after its notice was withdrawn (a click racing the page) does nothing.
TEST(NoticeBoard, ALateAnswerIsIgnored) {
  Board b;
  b.post(NoticeSlot::kQuestion, "entrar?", true);
  auto answered = b.record->notice_answered;
  b.board.withdraw(NoticeSlot::kQuestion);
  answered(webshell::detail::NoticeAnswer::kAction);
  answered(webshell::detail::NoticeAnswer::kClosed);
  EXPECT_TRUE(b.chosen.empty());
  EXPECT_TRUE(b.post(NoticeSlot::kQuestion, "entrar?", true));  // not taken for a close
}
