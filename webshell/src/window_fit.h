#pragma once
// Where a new window goes and how big it is: the size it asks for where the screen has room, less
// where the screen is smaller, always wholly within the screen's work area and centred in it. Pure,
// so every backend shares it and the tests try it on any screen.
#include "platform.h"

namespace webshell::detail {

// What the window adds around its web view (menu bar, title bar, the window manager's frame).
struct Chrome {
  double left = 0, right = 0, top = 0, bottom = 0;
};

// Part of a screen, in the backend's units (logical pixels, points).
struct Area {
  Point origin;
  Size size;
};

struct FittedWindow {
  Size content;    // the web view's size
  Size minimum;    // the web view's minimum: the one asked for, or less where the screen is smaller
  Point position;  // the top left corner of the whole window, frame included
};

// `wanted` and `minimum` are the web view's; `area` is the work area of the screen the window
// opens on. Sizes are whole units, never more than fits and never less than one.
FittedWindow fit_window(Size wanted, Size minimum, const Chrome& chrome, const Area& area);

}  // namespace webshell::detail
