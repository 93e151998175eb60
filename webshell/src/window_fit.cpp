/*
 * Solves width and height separately with the same one-axis calculation, then joins the two
 * results into one window; no state is kept between calls.
 */
#include "window_fit.h"

#include <algorithm>
#include <cmath>

namespace webshell::detail {

namespace {

// One axis: the room the area leaves for the web view, and where the window starts in it.
struct Axis {
  double content, minimum, start;
};

// The minimum is capped at the room first, because std::clamp needs a lower bound no higher than
// its upper one. A length of 1080 with 30 before and 10 after leaves 1040; a wanted 700 makes a
// whole of 740, so the start is origin + 170.
Axis fit_axis(double wanted, double minimum, double before, double after, double origin, double length) {
  const double room = std::max(1.0, std::floor(length - before - after));
  Axis axis{};
  axis.minimum = std::min(std::floor(minimum), room);
  axis.content = std::clamp(std::floor(wanted), axis.minimum, room);
  const double whole = axis.content + before + after;
  axis.start = origin + std::max(0.0, std::floor((length - whole) / 2));
  return axis;
}

}  // namespace

FittedWindow fit_window(Size wanted, Size minimum, const Chrome& chrome, const Area& area) {
  Axis across =
      fit_axis(wanted.width, minimum.width, chrome.left, chrome.right, area.origin.x, area.size.width);
  Axis down =
      fit_axis(wanted.height, minimum.height, chrome.top, chrome.bottom, area.origin.y, area.size.height);
  return {.content = {across.content, down.content},
          .minimum = {across.minimum, down.minimum},
          .position = {across.start, down.start}};
}

}  // namespace webshell::detail
