/*
 * Turns the portal's number into a wish, then lets a definite wish overrule the toolkit's setting.
 */
#include "color_scheme.h"

namespace webshell::detail {

std::optional<ColorScheme> color_scheme_from_portal(std::uint32_t value) {
  switch (value) {
    case 0:
      return ColorScheme::kNoPreference;
    case 1:
      return ColorScheme::kPreferDark;
    case 2:
      return ColorScheme::kPreferLight;
    default:
      return std::nullopt;
  }
}

bool prefers_dark(std::optional<ColorScheme> desktop, bool toolkit_prefers_dark) {
  if (desktop == ColorScheme::kPreferDark) return true;
  if (desktop == ColorScheme::kPreferLight) return false;
  // No preference and an empty optional both end here, so portal values 0 and 7 act alike.
  return toolkit_prefers_dark;
}

}  // namespace webshell::detail
