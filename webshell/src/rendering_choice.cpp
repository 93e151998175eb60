#include "rendering_choice.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace webshell::detail {

namespace {

bool contains_ignoring_case(std::string_view text, std::string_view word) {
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  return std::ranges::search(text, word, {}, lower, lower).begin() != text.end();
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
  if (user_renderer && !user_renderer->empty()) return choose_rendering(std::nullopt, user_renderer);
  if (!has_gpu_device) return RenderingPath::light;
  return std::nullopt;
}

std::string with_gdk_debug_flag(std::string_view given, std::string_view flag) {
  constexpr std::string_view kSeparators = ",:; ";
  for (std::size_t start = 0; start <= given.size();) {
    auto end = std::min(given.find_first_of(kSeparators, start), given.size());
    if (given.substr(start, end - start) == flag) return std::string(given);
    start = end + 1;
  }
  if (given.empty()) return std::string(flag);
  return std::string(given) + "," + std::string(flag);
}

}  // namespace webshell::detail
