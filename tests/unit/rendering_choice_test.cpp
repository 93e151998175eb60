#include "rendering_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

using webshell::detail::choose_rendering;
using webshell::detail::choose_rendering_before_probe;
using webshell::detail::RenderingPath;
using webshell::detail::with_gdk_debug_flag;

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

// The flag that keeps GL out of a process is added to whatever the user set, once, and a flag whose
// name merely begins or contains it is another flag.
TEST(RenderingChoice, AddsAGdkDebugFlagUnlessItIsGivenByItsWholeName) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "gl-disable"},
      {"nograbs", "nograbs,gl-disable"},
      {"gl-disable", "gl-disable"},
      {"nograbs:gl-disable", "nograbs:gl-disable"},
      {"gl-disable;events", "gl-disable;events"},
      {"events gl-disable", "events gl-disable"},
      {"events,,gl-disable", "events,,gl-disable"},
      {"gl-disable-gles", "gl-disable-gles,gl-disable"},
      {"no-gl-disable", "no-gl-disable,gl-disable"},
      {"gl-disablex", "gl-disablex,gl-disable"},
      {"gl", "gl,gl-disable"},
  };
  for (const auto& [given, expected] : cases)
    EXPECT_EQ(with_gdk_debug_flag(given, "gl-disable"), expected) << '"' << given << '"';
}

}  // namespace
