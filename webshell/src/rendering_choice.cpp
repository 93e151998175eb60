/*
 * Settles between GPU and software drawing in up to two rounds: choose_rendering_before_probe
 * answers from what is known without GL, and where it returns nothing, choose_rendering needs the
 * GL renderer's name. The other half builds the setting that turns GL off: gdk_gl_switch gives a
 * variable and a name, and with_gdk_name merges such a name into the variable's present value.
 * Nothing here reads or sets the environment, so callers pass values in and apply the results.
 */
#include "rendering_choice.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace webshell::detail {

namespace {

// std::tolower is undefined for negative values other than EOF, which bytes above 127 become where
// char is signed.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool contains_ignoring_case(std::string_view text, std::string_view word) {
  return std::ranges::search(text, word, {}, lower, lower).begin() != text.end();
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, lower, lower);
}

}  // namespace

bool is_software_gl_renderer(std::string_view gl_renderer) {
  // Mesa: "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer" (swrast);
  // "SwiftShader" (ANGLE's); Windows' fallback under a VM reports "Microsoft Basic Render Driver".
  static constexpr std::array<std::string_view, 6> kSoftware{
      "llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "basic render driver"};
  return std::ranges::any_of(
      kSoftware, [&](std::string_view word) { return contains_ignoring_case(gl_renderer, word); });
}

RenderingPath choose_rendering(std::optional<std::string_view> gl_renderer,
                               std::optional<std::string_view> user_renderer) {
  if (user_renderer && !user_renderer->empty())
    return *user_renderer == "cairo" ? RenderingPath::light : RenderingPath::gpu;
  // No GL at all: the toolkit would draw in software anyway.
  if (!gl_renderer || gl_renderer->empty()) return RenderingPath::light;
  return is_software_gl_renderer(*gl_renderer) ? RenderingPath::light : RenderingPath::gpu;
}

std::optional<RenderingPath> choose_rendering_before_probe(std::optional<std::string_view> user_renderer,
                                                           bool has_gpu_device) {
  // Passing no GL renderer is harmless: a non-empty user choice returns before it is looked at.
  if (user_renderer && !user_renderer->empty()) return choose_rendering(std::nullopt, user_renderer);
  if (!has_gpu_device) return RenderingPath::light;
  return std::nullopt;
}

GdkSwitch gdk_gl_switch(unsigned gtk_major, unsigned gtk_minor) {
  // The minor counts only within major 4, so 5.0 takes this branch while 4.15 does not.
  if (gtk_major > 4 || (gtk_major == 4 && gtk_minor >= 16)) return {"GDK_DISABLE", "gl"};
  return {"GDK_DEBUG", "gl-disable"};
}

std::optional<std::string> with_gdk_name(std::optional<std::string_view> given, std::string_view name) {
  if (!given || given->empty()) return std::string(name);
  constexpr std::string_view kSeparators = ",:; \t";
  std::string_view rest = *given;
  while (!rest.empty()) {
    auto end = std::min(rest.find_first_of(kSeparators), rest.size());
    auto word = rest.substr(0, end);
    if (equal_ignoring_case(word, name) || equal_ignoring_case(word, "all")) return std::nullopt;
    // Skips the separator too; the clamp matters after the last word, where end + 1 would pass the
    // end. In "a, gl" the words are "a", "" and "gl".
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return std::string(*given) + "," + std::string(name);
}

}  // namespace webshell::detail
