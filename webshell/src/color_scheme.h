#pragma once
// Light or dark: what the desktop asks for and what the toolkit's own settings say. Pure, so the
// rule is tested without a desktop.
#include <cstdint>
#include <optional>

namespace webshell::detail {

// The desktop's wish, as the settings portal gives it (org.freedesktop.appearance color-scheme).
enum class ColorScheme { kNoPreference, kPreferDark, kPreferLight };

// The portal's number; nothing for a value this version does not know, which counts as no
// preference.
std::optional<ColorScheme> color_scheme_from_portal(std::uint32_t value);

// Whether windows and pages are dark: the desktop's wish where it has one, otherwise the toolkit's
// own setting (GTK's settings.ini, say), which is also the answer where no portal runs.
bool prefers_dark(std::optional<ColorScheme> desktop, bool toolkit_prefers_dark);

}  // namespace webshell::detail
