#include "download_place.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "path_text.h"
#include "webshell/handover.h"

namespace webshell::detail {

namespace {

constexpr std::size_t kLongestExtension = 32;

// The extension ('.' and what follows in the last part), or "" when there is none or it is too
// long to be one.
std::string_view extension_of(std::string_view name) {
  auto dot = name.rfind('.');
  // A dot in first place starts no extension, so ".profile" is all stem. The 32 bytes include the
  // dot.
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kLongestExtension) return {};
  return name.substr(dot);
}

bool continues_a_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Cuts valid UTF-8 `text` to at most `bytes` without splitting a character (so at most three bytes
// go back) or leaving a space at the new end.
std::string_view cut(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  for (int back = 0; back < 3 && bytes > 0 && continues_a_character(text[bytes]); ++back) --bytes;
  text = text.substr(0, bytes);
  while (text.ends_with(' ')) text.remove_suffix(1);
  return text;
}

// `stem` + `suffix` + `extension`, the stem cut so the whole fits.
std::string fitted(std::string_view stem, std::string_view suffix, std::string_view extension) {
  // The unsigned subtraction cannot wrap: of 244 bytes, the extension takes at most 32 and the
  // largest suffix, " 99999", takes 6.
  return std::string(cut(stem, kLongestDownloadName - suffix.size() - extension.size())) +
         std::string(suffix) + std::string(extension);
}

}  // namespace

std::string plain_file_name(std::string_view suggested) {
  // Repaired first, so that a cut finds whole characters to keep.
  std::string repaired = handover::to_valid_utf8(suggested);
  std::string_view last_part = repaired;
  auto last = last_part.find_last_of("/\\");
  if (last != std::string_view::npos) last_part.remove_prefix(last + 1);
  std::string name;
  for (char c : last_part)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) name += c;
  auto first = name.find_first_not_of(" .");
  auto end = name.find_last_not_of(' ');
  name = first == std::string::npos ? "" : name.substr(first, end - first + 1);
  if (name.size() > kLongestDownloadName) {
    auto extension = extension_of(name);
    auto stem = cut(std::string_view(name).substr(0, name.size() - extension.size()),
                    kLongestDownloadName - extension.size());
    name = stem.empty() ? "" : std::string(stem) + std::string(extension);
  }
  return name.empty() ? "download" : name;
}

std::string free_path(std::string_view folder, std::string_view name,
                      const std::function<bool(const std::string& path)>& taken) {
  std::string path = path_text::join({std::string(folder), std::string(name)});
  auto extension = extension_of(name);
  std::string_view stem = name.substr(0, name.size() - extension.size());
  for (int number = 2; taken(path) && number < 100000; ++number)
    path = path_text::join({std::string(folder), fitted(stem, " " + std::to_string(number), extension)});
  return path;
}

bool anything_at(const std::string& path) {
  struct stat info = {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool download_name_taken(const std::string& path) {
  return anything_at(path) || anything_at(path + std::string(kTemporarySuffix));
}

std::optional<std::string> download_destination(const std::string& folder, std::string_view suggested) {
  if (folder.empty()) return std::nullopt;
  // For "/a/b" this tries "/", "/a" and "/a/b" in turn, parents first. Results of mkdir are
  // ignored because the directory check below decides.
  std::filesystem::path made;
  for (const auto& part : std::filesystem::path(folder)) {
    made /= part;
    ::mkdir(made.c_str(), 0755);  // what exists already stays as it is
  }
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
  return free_path(folder, plain_file_name(suggested), download_name_taken);
}

}  // namespace webshell::detail
