#pragma once
// Which way a window draws: on the GPU, or the light path for a machine without one. Pure, so every
// backend and the tests share it.
#include <optional>
#include <string>
#include <string_view>

namespace webshell::detail {

enum class RenderingPath {
  gpu,    // the toolkit's and the web view's defaults: layers composited on the GPU
  light,  // software drawing without compositing: a software GL renderer only burns CPU and memory
};

// True for GL renderers that rasterise on the CPU (Mesa's llvmpipe and softpipe, and their kin).
bool is_software_gl_renderer(std::string_view gl_renderer);

// `gl_renderer`: GL_RENDERER of a context made on the display, or nothing when none could be made.
// `user_renderer`: the renderer the user named to the toolkit (GSK_RENDERER), which always wins:
// "cairo" is the light path, any other name the GPU path.
RenderingPath choose_rendering(std::optional<std::string_view> gl_renderer,
                               std::optional<std::string_view> user_renderer);

// What is known before the display opens, when probing GL would load the driver for good: a
// renderer the user named decides, and a machine with no GPU device at all can only draw in
// software. Nothing: only a GL probe can tell.
std::optional<RenderingPath> choose_rendering_before_probe(std::optional<std::string_view> user_renderer,
                                                           bool has_gpu_device);

// GDK's debug flags as the user gave them (`given`, GDK_DEBUG; empty when unset) with `flag` added:
// the user may be debugging with others. GDK separates names with commas, colons, semicolons or
// spaces, and a name may begin another (newer GTKs have "gl-disable-gles" beside "gl-disable").
std::string with_gdk_debug_flag(std::string_view given, std::string_view flag);

}  // namespace webshell::detail
