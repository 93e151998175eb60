#include "rendering_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

using webshell::detail::choose_rendering;
using webshell::detail::choose_rendering_before_probe;
using webshell::detail::gdk_gl_switch;
using webshell::detail::GdkSwitch;
using webshell::detail::RenderingPath;
using webshell::detail::with_gdk_name;

struct Case {
  std::optional<std::string_view> gl_renderer;
  std::optional<std::string_view> user_renderer;
  RenderingPath expected;
};

// Renderer strings as drivers report them.
TEST(RenderingChoice, FollowsTheRendererUnlessTheUserNamedOne) {
  constexpr auto gpu = RenderingPath::gpu, light = RenderingPath::light;
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", std::nullopt, light},
      {"softpipe", std::nullopt, light},
      {"Software Rasterizer", std::nullopt, light},
      {"Mesa X11 swrast", std::nullopt, light},
      {"Google SwiftShader", std::nullopt, light},
      {"Microsoft Basic Render Driver", std::nullopt, light},
      {"LLVMPIPE", std::nullopt, light},
      {std::nullopt, std::nullopt, light},  // no GL context at all
      {"", std::nullopt, light},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", std::nullopt, gpu},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", std::nullopt, gpu},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", std::nullopt, gpu},
      {"virgl (Intel(R) UHD Graphics 620)", std::nullopt, gpu},  // a VM's GL handed to the host's GPU
      {"SVGA3D; build: RELEASE;  LLVM;", std::nullopt, gpu},     // "LLVM" alone is no rasteriser
      {"Apple M1", std::nullopt, gpu},
      // The user's word wins both ways.
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "cairo", light},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "ngl", gpu},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "gl", gpu},
      {std::nullopt, "vulkan", gpu},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "", light},  // empty is unset
  };
  for (const auto& c : cases)
    EXPECT_EQ(choose_rendering(c.gl_renderer, c.user_renderer), c.expected)
        << (c.gl_renderer ? *c.gl_renderer : "<no GL>") << " / "
        << (c.user_renderer ? *c.user_renderer : "<unset>");
}

// A GPU device may still give a software renderer (Xvfb, a remote display): only then is a probe
// needed, and a machine without one never loads a GL driver to learn what it already knows.
TEST(RenderingChoice, BeforeTheProbeOnlyTheUserOrAMachineWithoutAGpuDecide) {
  constexpr auto gpu = RenderingPath::gpu, light = RenderingPath::light;
  const struct {
    std::optional<std::string_view> user_renderer;
    bool has_gpu_device;
    std::optional<RenderingPath> expected;
  } cases[] = {
      {std::nullopt, false, light}, {std::nullopt, true, std::nullopt},
      {"", false, light},           {"", true, std::nullopt},
      {"cairo", true, light},       {"cairo", false, light},
      {"gl", false, gpu},           {"vulkan", true, gpu},
  };
  for (const auto& c : cases)
    EXPECT_EQ(choose_rendering_before_probe(c.user_renderer, c.has_gpu_device), c.expected)
        << (c.user_renderer ? *c.user_renderer : "<unset>") << " / " << c.has_gpu_device;
}

// GTK 4.8 (Debian 12) knows only the debug flag; 4.18 (Debian 13) rejects it and has GDK_DISABLE,
// which came with 4.16.
TEST(RenderingChoice, GlIsSwitchedOffAsTheRunningGtkSpellsIt) {
  const GdkSwitch debug_flag{"GDK_DEBUG", "gl-disable"}, disable{"GDK_DISABLE", "gl"};
  const struct {
    unsigned major, minor;
    GdkSwitch expected;
  } cases[] = {
      {4, 0, debug_flag}, {4, 8, debug_flag}, {4, 14, debug_flag}, {4, 15, debug_flag},
      {4, 16, disable},   {4, 18, disable},   {4, 22, disable},    {5, 0, disable},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gdk_gl_switch(c.major, c.minor), c.expected) << c.major << "." << c.minor;
}

TEST(RenderingChoice, AGdkNameJoinsTheUsersOwnWhole) {
  const struct {
    std::optional<std::string_view> given;
    std::string_view name;
    std::optional<std::string> expected;
  } cases[] = {
      {std::nullopt, "gl", "gl"},
      {"", "gl", "gl"},
      {"vulkan", "gl", "vulkan,gl"},
      {"gl", "gl", std::nullopt},
      {"GL", "gl", std::nullopt},  // GDK ignores case
      {"vulkan:gl", "gl", std::nullopt},
      {"vulkan;gl", "gl", std::nullopt},
      {"vulkan gl", "gl", std::nullopt},
      {"vulkan\tgl", "gl", std::nullopt},
      {"gl,", "gl", std::nullopt},
      {"gl-api", "gl", "gl-api,gl"},  // a longer name is another name
      {"gles-api,egl", "gl", "gles-api,egl,gl"},
      {"gl-disable-gles", "gl-disable", "gl-disable-gles,gl-disable"},
      {"events,gl-disable", "gl-disable", std::nullopt},
      {"all", "gl", std::nullopt},         // every feature off already
      {"all,vulkan", "gl", std::nullopt},  // "all but vulkan": the user's word
  };
  for (const auto& c : cases)
    EXPECT_EQ(with_gdk_name(c.given, c.name), c.expected)
        << (c.given ? *c.given : "<unset>") << " + " << c.name;
}

}  // namespace
