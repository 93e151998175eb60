#include "download_place.h"

#include <algorithm>

#include "path_text.h"

namespace webshell::detail {

namespace {

constexpr std::size_t kLongestName = 255;  // bytes, as most file systems allow

// The start of the extension ('.' of the last part), or npos.
std::size_t extension_at(std::string_view name) {
  auto dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

// Cuts `text` to at most `bytes` without splitting a UTF-8 sequence.
std::string_view cut(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

}  // namespace

std::string plain_file_name(std::string_view suggested) {
  auto last = suggested.find_last_of("/\\");
  if (last != std::string_view::npos) suggested.remove_prefix(last + 1);
  std::string name;
  for (char c : suggested)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) name += c;
  auto first = name.find_first_not_of(" .");
  auto end = name.find_last_not_of(' ');
  name = first == std::string::npos ? "" : name.substr(first, end - first + 1);
  if (name.empty()) return "download";
  if (name.size() <= kLongestName) return name;
  std::string_view view(name);
  auto dot = extension_at(view);
  std::string_view extension = dot == std::string_view::npos ? "" : cut(view.substr(dot), 32);
  return std::string(cut(view.substr(0, std::min(dot, view.size())), kLongestName - extension.size())) +
         std::string(extension);
}

std::string free_path(std::string_view folder, std::string_view name,
                      const std::function<bool(const std::string& path)>& taken) {
  std::string path = path_text::join({std::string(folder), std::string(name)});
  auto dot = extension_at(name);
  std::string_view stem = name.substr(0, std::min(dot, name.size()));
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  for (int number = 2; taken(path) && number < 100000; ++number)
    path = path_text::join(
        {std::string(folder), std::string(stem) + " " + std::to_string(number) + std::string(extension)});
  return path;
}

}  // namespace webshell::detail
