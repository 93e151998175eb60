#include "download_place.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

using webshell::detail::anything_at;
using webshell::detail::download_destination;
using webshell::detail::free_path;
using webshell::detail::kLongestDownloadName;
using webshell::detail::plain_file_name;

// Only the part after the last slash or backslash counts. Leading dots, outer spaces and control
// characters go, and if nothing is left, as with "pasta/", the name is "download".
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

  // Too long for WebKit to save (its temporary name adds 11 bytes to 255): cut on a character
  // boundary, the extension kept.
  std::string long_name;
  // "é" takes two bytes in UTF-8, so the stem has 400 bytes.
  for (int i = 0; i < 200; ++i) long_name += "é";
  auto cut = plain_file_name(long_name + ".csv");
  EXPECT_LE(cut.size(), kLongestDownloadName);
  // One byte may stay unused, because half of a two-byte character can't be kept.
  EXPECT_GE(cut.size(), kLongestDownloadName - 1);
  EXPECT_TRUE(cut.ends_with("é.csv")) << cut;
  // Four bytes are left for ".csv", so this name fits exactly; one more "r" costs a byte of the
  // stem, not of the extension.
  const std::string fits(kLongestDownloadName - 4, 'r');
  EXPECT_EQ(plain_file_name(fits + ".csv"), fits + ".csv");
  EXPECT_EQ(plain_file_name(fits + "r.csv"), fits + ".csv");
  EXPECT_EQ(plain_file_name(std::string(250, 'r')), std::string(kLongestDownloadName, 'r'));
}

TEST(DownloadPlace, ANameCutToLengthIsWholeCharactersWithNoSpaceAtTheCut) {
  const std::string words = std::string(kLongestDownloadName - 1, 'r') + " " + std::string(40, 'r');
  EXPECT_EQ(plain_file_name(words), std::string(kLongestDownloadName - 1, 'r'));
  const std::string stem = std::string(kLongestDownloadName - 5, 'r') + " " + std::string(40, 'r');
  EXPECT_EQ(plain_file_name(stem + ".csv"), std::string(kLongestDownloadName - 5, 'r') + ".csv");

  // Bytes that are not UTF-8 (here, lone continuation bytes, and Latin-1) are repaired before the
  // cut, so no name is cut to nothing, a hidden file or a bare extension.
  const std::string replacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string replaced;
  for (std::size_t i = 0; i < kLongestDownloadName / 3; ++i) replaced += replacement;
  const std::string continuations(300, '\x80');
  EXPECT_EQ(plain_file_name(continuations), replaced);
  EXPECT_EQ(plain_file_name(continuations + ".csv"), replaced.substr(0, replaced.size() - 3) + ".csv");
  EXPECT_EQ(plain_file_name("relat\xF3rio.pdf"), "relat" + replacement + "rio.pdf");
  EXPECT_EQ(plain_file_name("\xFF/\xC3"), replacement);
}

TEST(DownloadPlace, AnExistingFileIsNeverTheDestination) {
  std::set<std::string> files = {"/d/entregas.csv", "/d/entregas 2.csv", "/d/leia-me"};
  auto taken = [&files](const std::string& path) { return files.contains(path); };
  EXPECT_EQ(free_path("/d", "nova.csv", taken), "/d/nova.csv");
  EXPECT_EQ(free_path("/d", "entregas.csv", taken), "/d/entregas 3.csv");
  EXPECT_EQ(free_path("/d", "leia-me", taken), "/d/leia-me 2");
  EXPECT_EQ(free_path("/d/", "arquivo.tar.gz", taken), "/d/arquivo.tar.gz");

  // A name that fits only until " 2" is added loses stem, never the number or the extension.
  const std::string longest = std::string(kLongestDownloadName - 4, 'r') + ".csv";
  files.insert("/d/" + longest);
  EXPECT_EQ(free_path("/d", longest, taken), "/d/" + std::string(kLongestDownloadName - 6, 'r') + " 2.csv");
  // Nor does the number follow a space left at the cut.
  const std::string spaced = std::string(kLongestDownloadName - 7, 'r') + " r.csv";
  files.insert("/d/" + spaced);
  EXPECT_EQ(free_path("/d", spaced, taken), "/d/" + std::string(kLongestDownloadName - 7, 'r') + " 2.csv");
}

TEST(DownloadPlace, ALinkThatLeadsNowhereStillTakesItsName) {
  auto folder = std::filesystem::temp_directory_path() / ("download-place-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::create_symlink(folder / "missing", folder / "entregas.csv");
  std::filesystem::create_symlink(folder / "missing", folder / "entregas 2.csv");
  // The link itself counts, not its target. A check that follows links would call this name free,
  // and a write could then land at the target.
  EXPECT_TRUE(anything_at((folder / "entregas.csv").string()));
  EXPECT_FALSE(anything_at((folder / "missing").string()));
  EXPECT_EQ(free_path(folder.string(), "entregas.csv", anything_at), (folder / "entregas 3.csv").string());
  std::filesystem::remove_all(folder);
}

// WebKit first writes "<name>.wkdownload": a link planted there would be followed to its target.
TEST(DownloadPlace, ANameWhoseTemporaryFileIsTakenIsNotUsed) {
  auto folder = std::filesystem::temp_directory_path() / ("download-temporary-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::create_symlink(folder / "alvo", folder / "entregas.csv.wkdownload");
  std::ofstream(folder / "entregas 2.csv.wkdownload").put('x');
  // Both plain names are free; only their temporary names are occupied, one by a dangling link and
  // one by a file, so the number moves on to 3.
  EXPECT_EQ(download_destination(folder.string(), "entregas.csv"), (folder / "entregas 3.csv").string());
  std::filesystem::remove_all(folder);
}

TEST(DownloadPlace, TheFolderIsMadeWhenMissingAndNothingIsSavedWhereItCannotBe) {
  auto root = std::filesystem::temp_directory_path() / ("download-destination-" + std::to_string(::getpid()));
  auto folder = root / "home" / "Downloads";
  // Neither "home" nor "Downloads" exists yet, so missing parents are created as well.
  EXPECT_EQ(download_destination(folder.string(), "../relatorio.pdf"), (folder / "relatorio.pdf").string());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // The new folder must not be writable by other users.
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::others_write,
            std::filesystem::perms::none);
  std::ofstream(folder / "relatorio.pdf").put('x');
  EXPECT_EQ(download_destination(folder.string(), "relatorio.pdf"), (folder / "relatorio 2.pdf").string());

  std::ofstream(root / "file").put('x');  // a file where the folder should be
  // A folder can't be created below a regular file, so there is no destination.
  EXPECT_EQ(download_destination((root / "file" / "Downloads").string(), "a.txt"), std::nullopt);
  EXPECT_EQ(download_destination("", "a.txt"), std::nullopt);
  std::filesystem::remove_all(root);
}

}  // namespace
