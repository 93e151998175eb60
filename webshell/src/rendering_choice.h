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

// A GDK setting that switches a feature off: an environment variable GDK reads at start, and the
// name it takes there.
struct GdkSwitch {
  std::string_view variable;
  std::string_view name;
  bool operator==(const GdkSwitch&) const = default;
};

// How the running GTK is told to keep GL out of a process. GTK 4.16 moved the switch from the debug
// flags (GDK_DEBUG=gl-disable, all GTK 4.8 has) to GDK_DISABLE=gl, and rejects the old name.
GdkSwitch gdk_gl_switch(unsigned gtk_major, unsigned gtk_minor);

// The variable's value with `name` added to the names already given (`given`; nothing when unset),
// or nothing when it is there already: the user may be debugging with others. GDK separates names
// with commas, colons, semicolons, spaces or tabs, compares them ignoring case, and one name may
// begin another ("gl-disable-gles"), so names are compared whole. "all" names every one, and with
// it the others given are taken out: such a value is the user's and stays as it is.
std::optional<std::string> with_gdk_name(std::optional<std::string_view> given, std::string_view name);

}  // namespace webshell::detail
