#include "color_scheme.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using webshell::detail::color_scheme_from_portal;
using webshell::detail::ColorScheme;
using webshell::detail::prefers_dark;

TEST(ColorScheme, PortalValues) {
  struct Case {
    std::uint32_t value;
    std::optional<ColorScheme> scheme;
  } cases[] = {
      {0, ColorScheme::kNoPreference}, {1, ColorScheme::kPreferDark},
      {2, ColorScheme::kPreferLight},  {3, std::nullopt},  // a later version's value
      {0xffffffff, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(color_scheme_from_portal(c.value), c.scheme) << c.value;
}

TEST(ColorScheme, TheDesktopsWishComesFirstAndTheToolkitsSettingOtherwise) {
  struct Case {
    std::optional<ColorScheme> desktop;
    bool toolkit_dark;
    bool dark;
  } cases[] = {
      {ColorScheme::kPreferDark, false, true},
      {ColorScheme::kPreferDark, true, true},
      {ColorScheme::kPreferLight, true, false},
      {ColorScheme::kPreferLight, false, false},
      {ColorScheme::kNoPreference, true, true},
      {ColorScheme::kNoPreference, false, false},
      {std::nullopt, true, true},  // no portal, or a value it does not know
      {std::nullopt, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(prefers_dark(c.desktop, c.toolkit_dark), c.dark)
        << (c.desktop ? static_cast<int>(*c.desktop) : -1) << " " << c.toolkit_dark;
}

}  // namespace
