#include "window_fit.h"

#include <gtest/gtest.h>

namespace {

using webshell::detail::Area;
using webshell::detail::Chrome;
using webshell::detail::fit_window;

constexpr webshell::detail::Size kPage{1280, 800}, kMinimum{900, 600};

TEST(WindowFit, OnEveryScreenTheWindowLiesWithinTheWorkAreaCentred) {
  struct Case {
    const char* screen;
    Area area;
    Chrome chrome;
    double width, height, min_width, min_height, x, y;
  } cases[] = {
      // Room for everything: the page's own size, centred.
      {"1920x1080", {{0, 0}, {1920, 1080}}, {1, 1, 60, 1}, 1280, 800, 900, 600, 319, 109},
      // 1920x1080 at scale 2: narrower and lower than the page, lower than its minimum.
      {"960x540", {{0, 0}, {960, 540}}, {1, 1, 60, 1}, 958, 479, 900, 479, 0, 0},
      // A panel along the top: the work area starts below it.
      {"1280x800, panel", {{0, 30}, {1280, 770}}, {2, 2, 50, 2}, 1276, 718, 900, 600, 0, 30},
      // A second screen to the right, above the first's top.
      {"second screen", {{1920, -200}, {2560, 1440}}, {0, 0, 40, 0}, 1280, 800, 900, 600, 2560, 100},
      // Fractional scales give fractional logical sizes: whole units that fit.
      {"1536x864", {{0, 0}, {1536.5, 864.4}}, {0, 0, 36.6, 0}, 1280, 800, 900, 600, 128, 13},
      // Nothing fits: the window is the work area, down to one unit of page.
      {"tiny", {{0, 0}, {320, 200}}, {4, 4, 300, 4}, 312, 1, 312, 1, 0, 0},
  };
  for (const auto& c : cases) {
    auto fit = fit_window(kPage, kMinimum, c.chrome, c.area);
    EXPECT_EQ(fit.content.width, c.width) << c.screen;
    EXPECT_EQ(fit.content.height, c.height) << c.screen;
    EXPECT_EQ(fit.minimum.width, c.min_width) << c.screen;
    EXPECT_EQ(fit.minimum.height, c.min_height) << c.screen;
    EXPECT_EQ(fit.position.x, c.x) << c.screen;
    EXPECT_EQ(fit.position.y, c.y) << c.screen;
    // Whatever the screen, no part is out of reach.
    EXPECT_GE(fit.position.x, c.area.origin.x) << c.screen;
    EXPECT_GE(fit.position.y, c.area.origin.y) << c.screen;
    if (c.chrome.left + c.chrome.right < c.area.size.width) {
      EXPECT_LE(fit.position.x + fit.content.width + c.chrome.left + c.chrome.right,
                c.area.origin.x + c.area.size.width)
          << c.screen;
    }
    if (c.chrome.top + c.chrome.bottom < c.area.size.height) {
      EXPECT_LE(fit.position.y + fit.content.height + c.chrome.top + c.chrome.bottom,
                c.area.origin.y + c.area.size.height)
          << c.screen;
    }
  }
}

TEST(WindowFit, APageSmallerThanItsMinimumGrowsToIt) {
  auto fit = fit_window({800, 500}, kMinimum, {}, {{0, 0}, {1920, 1080}});
  EXPECT_EQ(fit.content.width, 900);
  EXPECT_EQ(fit.content.height, 600);
}

}  // namespace
