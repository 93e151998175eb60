"""The intro as the app's own WebKit plays it in a real window, judged by the pixels on screen."""
import glob
import os
import subprocess
import time
import unittest

from harness import ARTIFACTS, AppTestCase, unavailable, wait_for, web_processes

GREY = (0xF6, 0xF6, 0xF7)
ORANGE = (0xE8, 0x5D, 0x26)


# Reports whether WebKit composites the page (its 3D-transform media query holds only with hardware
# acceleration, which the light path turns off), how wide the scrollbar of a tall page is (none
# for overlay scrollbars, which the light path replaces with ones that stay drawn), and whether
# WebGL draws: a cleared canvas read back as the clear colour.
COMPOSITING_PROBE = """<div style="height:3000px"></div>
<script>
function webgl() {
  const gl = document.createElement("canvas").getContext("webgl");
  if (!gl) return false;
  gl.clearColor(0, 1, 0, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  const pixel = new Uint8Array(4);
  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  return pixel[0] === 0 && pixel[1] === 255 && pixel[3] === 255;
}
fetch("/report", {method: "POST", headers: {"Content-Type": "application/json"},
  body: JSON.stringify({compositing: matchMedia("(-webkit-transform-3d)").matches,
                        scrollbar: innerWidth - document.documentElement.clientWidth,
                        webgl: webgl()})});</script>"""

# The device nodes a GL driver reaches a GPU through, as the app looks for them.
HAS_GPU_DEVICE = bool(glob.glob("/dev/dri/renderD*") or glob.glob("/dev/dri/card*")
                      or os.path.exists("/dev/nvidiactl") or os.path.exists("/dev/dxg"))


def maps(pid):
    """What process `pid` has mapped, which must show WebKit: an unreadable map or another
    process would pass every check for what is absent from it."""
    with open(f"/proc/{pid}/maps") as mapped:
        text = mapped.read()
    if "libwebkitgtk-6.0" not in text:
        raise AssertionError(f"the memory map of process {pid} does not show WebKit")
    return text


def web_process_maps(app):
    pids = web_processes(app.process.pid)
    if not pids:
        raise AssertionError("no web process found under the app")
    return {pid: maps(pid) for pid in pids}


def near(pixel, colour, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


class Intro(AppTestCase):
    def page_pixels(self, window, name):
        """A screenshot kept as an artefact, and the web view's pixels from it (320 by 200)."""
        path = self.display.screenshot(os.path.join(ARTIFACTS, f"intro-{name}.png"))
        x, y, width, height = self.display.geometry(window)
        top = y + height - 800  # anything above the web view (a menu bar) is not the page
        # Every fourth pixel each way (nearest, no blending) keeps colours exact and the check quick.
        raw = subprocess.run(["convert", path, "-crop", f"1280x800+{x}+{top}", "-sample", "320x200!", "-depth", "8",
                              "rgb:-"], capture_output=True, timeout=30, check=True).stdout
        return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]

    def share(self, pixels, test):
        return sum(1 for p in pixels if test(p)) / len(pixels)

    def probe_in_the_panel(self):
        reports = self.service.wait_report(2, 30)
        return next((report for report in reports if "compositing" in report), {})

    def test_the_scene_plays_on_the_light_path_chosen_for_software_gl(self):
        self.service.panel_delay = 3.0  # the last frame stays while the panel is on its way
        self.service.panel_extra_html = COMPOSITING_PROBE
        # GLib's debug output carries the app's one line on its rendering choice.
        # Xvfb's only GL is Mesa's software rasteriser, so the app must choose the light path itself.
        app, window = self.launch_and_wait_for_window(extra_env={"G_MESSAGES_DEBUG": "all", "GSK_RENDERER": ""})
        self.assertIn(": light path", app.stderr())

        # The page's own clock starts a little after the window shows, later on a busy machine, so
        # the screen is watched and each moment must come, in order.
        moments = [
            ("1s", "headline on the page grey, no motorbike, no orange",
             lambda px: self.share(px, lambda p: near(p, GREY)) > 0.85
             and self.share(px, lambda p: max(p) < 40) > 0.003
             and self.share(px[: 320 * 80], lambda p: max(p) < 60) == 0
             and self.share(px, lambda p: near(p, ORANGE, 20)) < 0.005),
            ("3.5s", "the black silhouette near the top, the headline below",
             lambda px: self.share(px[: 320 * 80], lambda p: max(p) < 60) > 0.015
             and self.share(px, lambda p: near(p, ORANGE, 20)) < 0.005),
            ("6.5s", "the orange field with the white logo",
             lambda px: self.share(px, lambda p: near(p, ORANGE, 10)) > 0.85
             and self.share(px, lambda p: min(p) > 235) > 0.002),
        ]
        deadline = time.monotonic() + 25
        for name, what, seen in moments:
            while not seen(self.page_pixels(window, name)):
                self.assertLess(time.monotonic(), deadline, f"never saw {what}")
            self.assertEqual(self.service.reports, [], f"the panel came before {what}")

        report = next(report for report in self.service.wait_report(2, 30) if "href" in report)
        self.assertEqual(report["href"], self.service.origin + "/zodozu/")
        probe = self.probe_in_the_panel()
        self.assertIs(probe.get("compositing"), False, "the light path left WebKit's compositing on")
        self.assertGreater(probe.get("scrollbar", 0), 0, "the light path kept scrollbars that fade in and out")
        self.assertIs(probe.get("webgl"), True, "WebGL does not draw on the light path")
        self.check_gl_drivers(app)

    def check_gl_drivers(self, app):
        """GDK never loads a GL driver in a web process (WebKit draws with its own EGL display,
        if any); the app's own process loads none at all when the machine has no GPU device."""
        for pid, mapped in web_process_maps(app).items():
            self.assertFalse("libGLX_mesa" in mapped, f"GDK probed GLX in web process {pid}")
        if HAS_GPU_DEVICE:
            # A GPU device may still give software GL, which only the app's probe can tell.
            unavailable(self, "the app's own process may load a GL driver on a machine with a GPU device")
        ui = maps(app.process.pid)
        for driver in ("dri/", "libLLVM", "libEGL_mesa", "libGLX_mesa"):
            self.assertFalse(driver in ui, f"the app's own process loaded {driver} on a machine without a GPU")

    def test_a_renderer_the_user_names_takes_the_gpu_path(self):
        # Composited on a software rasteriser the scene is too slow to watch moment by moment on a
        # busy machine; the choice, and WebKit's compositing left on, are what this checks.
        self.service.panel_extra_html = COMPOSITING_PROBE
        app, _ = self.launch_and_wait_for_window(extra_env={"G_MESSAGES_DEBUG": "all", "GSK_RENDERER": "gl"})
        self.assertIn(": GPU path", app.stderr())
        probe = self.probe_in_the_panel()
        self.assertIs(probe.get("compositing"), True, "WebKit does not composite on the GPU path")
        self.assertEqual(probe.get("scrollbar"), 0, "the GPU path did not keep the desktop's overlay scrollbars")
        self.assertIs(probe.get("webgl"), True, "WebGL does not draw on the GPU path")
        for pid, mapped in web_process_maps(app).items():
            self.assertFalse("libGLX_mesa" in mapped, f"GDK probed GLX in web process {pid}")


if __name__ == "__main__":
    unittest.main()
