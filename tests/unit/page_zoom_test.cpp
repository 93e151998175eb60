#include "page_zoom.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fifo_in_place.h"
#include "unavailable.h"

namespace {

using webshell::detail::next_zoom_step;
using webshell::detail::PageZoom;

class PageZoomTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/page-zoom-XXXXXX";
    root_ = mkdtemp(pattern);
    previous_umask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(previous_umask_);
    if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path file() const { return root_ / "data" / "app" / "page-zoom"; }
  static std::string text_of(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  static mode_t mode_of(const std::filesystem::path& path) {
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
  static std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.insert(entry.path().filename());
    return names;
  }

  std::filesystem::path root_;
  std::filesystem::path mounted_;
  mode_t previous_umask_ = 0;
};

TEST(PageZoomSteps, GoAsBrowsersGoAndStopAtTheEnds) {
  struct Case {
    int from;
    bool up;
    int to;
  };
  const Case cases[] = {
      {100, true, 110}, {110, true, 125},  {250, true, 300}, {300, true, 300},  // the largest stays
      {100, false, 90}, {67, false, 50},   {50, false, 50},                     // the smallest stays
      {130, true, 150}, {130, false, 125},                                      // between steps
  };
  for (const auto& c : cases)
    EXPECT_EQ(next_zoom_step(c.from, c.up), c.to) << c.from << (c.up ? " up" : " down");
}

TEST_F(PageZoomTest, AKeptLevelIsReadAndAnythingElseIsActualSize) {
  EXPECT_EQ(PageZoom(file()).percent(), 100) << "no file yet";
  const std::pair<const char*, int> cases[] = {
      {"125\n", 125}, {"125", 125},
      {"50\n", 50},   {"300\n", 300},
      {"130\n", 130},  // a level between steps
      {"", 100},      {"\n", 100},
      {"49\n", 100},  {"301\n", 100},
      {"-5\n", 100},  {"1.25\n", 100},
      {"125x", 100},  {"125\n7", 100},
      {"abc", 100},   {"99999999999999999999", 100},
  };
  for (const auto& [text, percent] : cases) {
    write(file(), text);
    EXPECT_EQ(PageZoom(file()).percent(), percent) << '"' << text << '"';
  }
  std::filesystem::remove(file());
  std::filesystem::create_symlink(root_ / "elsewhere", file());
  write(root_ / "elsewhere", "200\n");
  EXPECT_EQ(PageZoom(file()).percent(), 100) << "a link is not the application's file";
}

// Anyone who can write the data folder could leave a FIFO there: the app must still start.
TEST_F(PageZoomTest, AFifoInPlaceOfTheFileIsActualSizeAtOnce) {
  int percent = 0;
  ASSERT_TRUE(webshell::testing::reads_past_a_fifo(file(), [&] { percent = PageZoom(file()).percent(); }))
      << "reading the level waited for a writer";
  EXPECT_EQ(percent, 100);
  PageZoom zoom(file());
  ASSERT_TRUE(zoom.zoom_in());
  EXPECT_EQ(PageZoom(file()).percent(), 110) << "the FIFO was not replaced by the file";
}

TEST_F(PageZoomTest, EachChangeIsKeptForTheNextStart) {
  PageZoom zoom(file());
  ASSERT_TRUE(zoom.zoom_in());
  ASSERT_TRUE(zoom.zoom_in());
  EXPECT_EQ(zoom.percent(), 125);
  EXPECT_DOUBLE_EQ(zoom.level(), 1.25);
  EXPECT_EQ(text_of(file()), "125\n");
  EXPECT_EQ(PageZoom(file()).percent(), 125);

  ASSERT_TRUE(zoom.zoom_out());
  EXPECT_EQ(PageZoom(file()).percent(), 110);
  ASSERT_TRUE(zoom.reset());
  EXPECT_EQ(PageZoom(file()).percent(), 100);
  EXPECT_EQ(names_in(file().parent_path()), std::set<std::string>{"page-zoom"}) << "a partial file was left";
}

TEST_F(PageZoomTest, TheFileAndAFolderMadeForItAreTheUsersAloneWhateverTheUmask) {
  ::umask(0);
  PageZoom zoom(file());
  ASSERT_TRUE(zoom.zoom_in());
  EXPECT_EQ(mode_of(file()), 0600u);
  EXPECT_EQ(mode_of(file().parent_path()), 0700u);
}

// A small file system of its own, filled up: the level kept before stays whole and no partial file
// is left. Mounting needs root; the mount lives in a mount namespace of this test process only.
TEST_F(PageZoomTest, AFullDiskKeepsTheLastLevelWrittenWhole) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    SKIP_OR_FAIL_UNDER_CI("needs root to mount a small file system");
  const auto folder = file().parent_path();
  std::filesystem::create_directories(folder);
  ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700"), 0) << std::strerror(errno);
  mounted_ = folder;
  {
    PageZoom zoom(file());
    ASSERT_TRUE(zoom.zoom_in());  // 110, written while there is room
  }
  int filler = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(filler, 0);
  std::vector<char> block(4096, 'x');
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  EXPECT_EQ(errno, ENOSPC);
  ::close(filler);

  PageZoom zoom(file());
  auto kept = zoom.zoom_in();
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().kind, webshell::ErrorKind::kPlatform);
  EXPECT_EQ(zoom.percent(), 125) << "the new level still holds for this run";
  EXPECT_EQ(text_of(file()), "110\n");
  EXPECT_EQ(PageZoom(file()).percent(), 110);
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"filler", "page-zoom"})) << "a partial file was left";
}

}  // namespace
