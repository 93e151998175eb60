#pragma once
// The page zoom the user chose for the application's pages, kept across restarts in a file of the
// application's own (owner-only, replaced whole). Levels go in the steps browsers use. Backends
// apply the level to their web views; this only decides and keeps it. Main thread.
#include <filesystem>

#include "webshell/result.h"

namespace webshell::detail {

class PageZoom {
 public:
  static constexpr int kActualSize = 100;  // percent
  static constexpr int kSmallest = 50;
  static constexpr int kLargest = 300;

  // Reads the level kept in `file`; none, or anything but a whole percentage from kSmallest to
  // kLargest, is actual size.
  explicit PageZoom(std::filesystem::path file);

  int percent() const { return percent_; }
  double level() const { return percent_ / 100.0; }  // as web views take it: 1 is actual size

  // Each moves to the next step up, the next step down, or actual size, and keeps the level. A
  // level that cannot be kept (say, on a full disk) still holds until the application ends; the
  // file keeps the last level written whole.
  Result<> zoom_in();
  Result<> zoom_out();
  Result<> reset();

 private:
  Result<> change_to(int percent);

  std::filesystem::path file_;
  int percent_ = kActualSize;
};

// The step after `percent` in the direction of `up`; the smallest and the largest stay.
int next_zoom_step(int percent, bool up);

// Writes `text` to `file` owner-only, through a new file renamed over it, so that a reader finds the
// old text or the new one whole; makes the folder (owner-only) if it is missing.
Result<> replace_private_file(const std::filesystem::path& file, std::string_view text);

}  // namespace webshell::detail
