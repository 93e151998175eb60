#include "pending_sign_in.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "fifo_in_place.h"

namespace {

using namespace std::chrono_literals;
using zodozu::PendingSignIn;

class PendingSignInTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pending-sign-in-XXXXXX";
    root_ = mkdtemp(pattern);
    previous_umask_ = ::umask(022);  // a usual desktop umask: the record must still be private
  }
  void TearDown() override {
    ::umask(previous_umask_);
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path file() const { return root_ / "data" / "app" / "pending-sign-in"; }
  static mode_t mode_of(const std::filesystem::path& path) {
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }

  std::filesystem::path root_;
  mode_t previous_umask_ = 0;
  PendingSignIn::Clock::time_point now_ = PendingSignIn::Clock::now();
};

TEST_F(PendingSignInTest, NothingPendingLetsNoCodeThrough) { EXPECT_FALSE(PendingSignIn(file()).take(now_)); }

TEST_F(PendingSignInTest, OneStartLetsOneCodeThroughWithinTenMinutes) {
  for (auto [age, accepted] :
       {std::pair{0s, true}, {1s, true}, {599s, true}, {600s, true}, {601s, false}, {3600s, false}}) {
    ASSERT_TRUE(PendingSignIn(file()).started(now_ - age));
    EXPECT_EQ(PendingSignIn(file()).take(now_), accepted) << age.count();
    EXPECT_FALSE(PendingSignIn(file()).take(now_)) << "a replay after " << age.count() << " s";
  }
}

TEST_F(PendingSignInTest, TheRecordOutlivesTheProcessAndIsPrivate) {
  ASSERT_TRUE(PendingSignIn(file()).started(now_));
  EXPECT_EQ(mode_of(file()), 0600u);
  EXPECT_EQ(mode_of(file().parent_path()), 0700u);
  // Another object, as after a restart, finds it.
  EXPECT_TRUE(PendingSignIn(file()).take(now_ + 30s));
}

TEST_F(PendingSignInTest, AStartThatCannotBeWrittenStillLetsThisProcesssCodeThrough) {
  std::ofstream(root_ / "data") << "a file where the data folder should be\n";
  PendingSignIn pending(file());
  EXPECT_FALSE(pending.started(now_));
  EXPECT_TRUE(pending.take(now_ + 30s));
  EXPECT_FALSE(pending.take(now_ + 31s)) << "a replay";
  EXPECT_FALSE(PendingSignIn(file()).take(now_ + 30s)) << "another run knows nothing of it";
  (void)pending.started(now_ - 11min);
  EXPECT_FALSE(pending.take(now_)) << "too old";
}

TEST_F(PendingSignInTest, ARecordFromTheFutureOrGarbageProvesNothing) {
  ASSERT_TRUE(PendingSignIn(file()).started(now_ + 5min));
  EXPECT_FALSE(PendingSignIn(file()).take(now_));
  for (const char* text :
       {"", "soon", "-", "99999999999999999999999", "-1", "-9223372036854775808", "9223372036854775807"}) {
    std::ofstream(file()) << text;
    EXPECT_FALSE(PendingSignIn(file()).take(now_)) << text;
  }
}

// A code link arrives on the main thread: a FIFO in place of the record must not freeze the window.
TEST_F(PendingSignInTest, AFifoInPlaceOfTheRecordProvesNothingAndIsTakenAway) {
  bool taken = true;
  ASSERT_TRUE(webshell::testing::reads_past_a_fifo(file(), [&] { taken = PendingSignIn(file()).take(now_); }))
      << "reading the record waited for a writer";
  EXPECT_FALSE(taken);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file())));
  ASSERT_TRUE(PendingSignIn(file()).started(now_));
  EXPECT_TRUE(PendingSignIn(file()).take(now_));
}

TEST_F(PendingSignInTest, ALinkInPlaceOfTheRecordIsNotFollowed) {
  ASSERT_TRUE(PendingSignIn(file()).started(now_));
  std::filesystem::path elsewhere = root_ / "elsewhere";
  std::ofstream(elsewhere) << "kept\n";
  std::filesystem::remove(file());
  std::filesystem::create_symlink(elsewhere, file());
  EXPECT_FALSE(PendingSignIn(file()).take(now_));
  ASSERT_TRUE(PendingSignIn(file()).started(now_));
  std::ifstream in(elsewhere);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "kept");
}

}  // namespace
