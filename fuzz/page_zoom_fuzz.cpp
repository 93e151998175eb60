// The page-zoom file sits in the data folder, where anything may be written over it. Whatever it
// holds, the level read is a whole percentage the zoom allows, and every step from it is kept and
// read back the same.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "page_zoom.h"
#include "scratch_folder.h"

namespace {

using webshell::detail::PageZoom;

constexpr std::size_t kFileBytes = 8;  // "300\n" and then some: the reader takes no more

// The level the text keeps, read independently: a whole percentage, one line end at most.
std::optional<int> kept_level(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kFileBytes));
  if (text.ends_with('\n')) text.remove_suffix(1);
  bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  long long value = 0;
  for (char c : text) value = value * 10 + (c - '0');  // at most 7 digits
  if (negative) value = -value;
  if (value < PageZoom::kSmallest || value > PageZoom::kLargest) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto file = fuzzing::scratch_folder("page-zoom") / "page-zoom";
  if (size < 1) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  PageZoom zoom(file);
  if (zoom.percent() != kept_level(text).value_or(PageZoom::kActualSize)) std::abort();

  // The first byte's bits say which way each step goes, in, out or back to actual size.
  for (int bit = 0; bit < 8; bit += 2) {
    int before = zoom.percent();
    int way = (data[0] >> bit) & 3;
    auto changed = way == 0 ? zoom.reset() : way == 1 ? zoom.zoom_in() : zoom.zoom_out();
    if (!changed) std::abort();
    int after = zoom.percent();
    if (after < PageZoom::kSmallest || after > PageZoom::kLargest) std::abort();
    if ((way == 1 && after < before) || ((way == 2 || way == 3) && after > before)) std::abort();
    if (PageZoom(file).percent() != after) std::abort();
  }
  return 0;
}
