#include <webshell/opener.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(Opener, PassesTheUrlAsOneArgumentAndWaits) {
  auto out = std::filesystem::temp_directory_path() / ("opener-" + std::to_string(::getpid()));
  // The child sleeps before writing: the file exists on return only if the opener waited.
  webshell::Opener opener(
      {"/bin/sh", "-c", "sleep 0.2; printf '%s|%s' \"$#\" \"$1\" > " + out.string(), "sh"});
  const std::string url = "https://x.test/a b?q=1&r=$(id)#f;rm -rf";
  ASSERT_TRUE(opener.open(url));
  EXPECT_EQ(read_file(out), "1|" + url);
  std::filesystem::remove(out);
}

TEST(Opener, ReportsFailures) {
  EXPECT_FALSE(webshell::Opener({"/usr/bin/false"}).open("https://x.test/"));
  EXPECT_FALSE(webshell::Opener({"/nonexistent/opener"}).open("https://x.test/"));
  EXPECT_FALSE(webshell::Opener({}).open("https://x.test/"));
  EXPECT_TRUE(webshell::Opener({"/usr/bin/true"}).open("https://x.test/"));
}
