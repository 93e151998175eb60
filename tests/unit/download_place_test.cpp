#include "download_place.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using webshell::detail::free_path;
using webshell::detail::plain_file_name;

TEST(DownloadPlace, NamesFromTheServerBecomePlainFileNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"entregas.csv", "entregas.csv"},
      {"relatório de hoje.pdf", "relatório de hoje.pdf"},
      {"../../.bashrc", "bashrc"},
      {"..\\..\\autoexec.bat", "autoexec.bat"},
      {"/etc/passwd", "passwd"},
      {"  nota\n.txt  ", "nota.txt"},
      {"...", "download"},
      {"", "download"},
      {"pasta/", "download"},
  };
  for (const auto& [suggested, plain] : cases) EXPECT_EQ(plain_file_name(suggested), plain) << suggested;

  // Too long: cut to 255 bytes on a character boundary, the extension kept.
  std::string long_name;
  for (int i = 0; i < 200; ++i) long_name += "é";
  auto cut = plain_file_name(long_name + ".csv");
  EXPECT_LE(cut.size(), 255u);
  EXPECT_TRUE(cut.ends_with("é.csv")) << cut;
}

TEST(DownloadPlace, AnExistingFileIsNeverTheDestination) {
  std::set<std::string> files = {"/d/entregas.csv", "/d/entregas 2.csv", "/d/leia-me"};
  auto taken = [&files](const std::string& path) { return files.contains(path); };
  EXPECT_EQ(free_path("/d", "nova.csv", taken), "/d/nova.csv");
  EXPECT_EQ(free_path("/d", "entregas.csv", taken), "/d/entregas 3.csv");
  EXPECT_EQ(free_path("/d", "leia-me", taken), "/d/leia-me 2");
  EXPECT_EQ(free_path("/d/", "arquivo.tar.gz", taken), "/d/arquivo.tar.gz");
}

}  // namespace
