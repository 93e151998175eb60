"""The window opens wholly within the screen's work area, centred, at any scale: on small screens and
at scale 2 it is smaller than the 1280 by 800 it asks for, and its minimum gives way only where the
screen is smaller than the minimum itself."""
import time
import unittest

from harness import AppTestCase, Display, WaylandDisplay, wait_for

PAGE, MINIMUM = (1280, 800), (900, 600)


class Fits:
    """The checks every display shares; a class below names the display, its size and scale."""
    scale = 1

    def launch_fitted(self):
        env = {"GDK_SCALE": str(self.scale)} if isinstance(self.display, Display) else {}
        _, self.window = self.launch_and_wait_for_window(extra_env=env)
        self.page = self.service.wait_report(1, 30)[0]  # the panel's own size, in CSS pixels
        time.sleep(1)  # the window manager has framed and placed it by now

    def assert_within(self, frame, area, more=""):
        x, y, width, height = frame
        left, top, area_width, area_height = area
        self.assertTrue(left <= x and top <= y and x + width <= left + area_width and y + height <= top + area_height,
                        f"the window {frame} reaches out of {area} {more}")

    def assert_centred(self, frame, area):
        x, y, width, height = frame
        left, top, area_width, area_height = area
        self.assertAlmostEqual(x + width / 2, left + area_width / 2, delta=self.scale + 1, msg=(frame, area))
        self.assertAlmostEqual(y + height / 2, top + area_height / 2, delta=self.scale + 1, msg=(frame, area))

    def page_size(self):
        return self.page["width"], self.page["height"]


class OnX11(Fits):
    display_kind = Display

    def work_area(self):
        values = self.display.run("xprop", "-root", "_NET_WORKAREA").split("=", 1)[1].split(",")
        return tuple(int(v) for v in values[:4])

    def minimum(self):
        """The minimum size the window manager was given, in physical pixels."""
        hints = self.display.run("xprop", "-id", self.window, "WM_NORMAL_HINTS")
        line = next(line for line in hints.splitlines() if "minimum size" in line)
        width, height = line.split(":")[1].split("by")
        return int(width), int(height)

    def bar_height(self):
        """What the window adds above the page (the menu bar), in physical pixels."""
        return self.display.geometry(self.window)[3] - self.page["height"] * self.scale


class SmallScreenAtScaleTwo(OnX11, AppTestCase):
    """1920 by 1080 pixels at scale 2 is 960 by 540: narrower and lower than the page, lower than
    its minimum."""
    display_size = "1920x1080"
    scale = 2

    def test_the_window_fits_centred_and_its_minimum_gives_way_only_in_height(self):
        self.launch_fitted()
        frame = self.display.frame_geometry(self.window)
        self.assert_within(frame, self.work_area())
        self.assert_centred(frame, self.work_area())
        width, height = self.page_size()
        self.assertLess(width, PAGE[0])
        self.assertLess(height, PAGE[1])
        # No smaller than it need be: as wide and as tall as the work area, frame included.
        self.assertGreaterEqual(frame[2], self.work_area()[2] - 2 * self.scale, (frame, self.work_area()))
        self.assertGreaterEqual(frame[3], self.work_area()[3] - 2 * self.scale, (frame, self.work_area()))
        minimum = self.minimum()
        self.assertEqual(minimum[0], MINIMUM[0] * self.scale, "a minimum width that fits was given up")
        self.assertLessEqual(minimum[1], self.work_area()[3], "a minimum height beyond the screen")


class ScreenWithAPanel(OnX11, AppTestCase):
    """1280 by 800 at scale 1 with a panel across the top: the page's own size does not fit, its
    minimum does."""
    display_size = "1280x800"

    def test_the_window_keeps_clear_of_the_panel_and_keeps_its_minimum(self):
        panel = self.display.other_window("painel do ambiente")
        self.addCleanup(panel.wait)
        self.addCleanup(panel.kill)
        panel_window = self.display.find_window("xmessage")
        self.display.run("xprop", "-id", panel_window, "-f", "_NET_WM_STRUT", "32c", "-set", "_NET_WM_STRUT",
                         "0, 0, 60, 0", check=True)
        self.assertTrue(wait_for(lambda: self.work_area()[1] == 60, 5), "the window manager kept no room")
        self.launch_fitted()
        frame = self.display.frame_geometry(self.window)
        self.assert_within(frame, self.work_area())
        self.assert_centred(frame, self.work_area())
        self.assertEqual(self.minimum(), (MINIMUM[0], MINIMUM[1] + self.bar_height()))
        width, height = self.page_size()
        self.assertEqual(width, frame[2] - (self.display.frame_extents(self.window)[0] +
                                            self.display.frame_extents(self.window)[1]))
        self.assertLess(height, PAGE[1])


class LargeScreen(OnX11, AppTestCase):
    """Where it fits, the page keeps its size."""

    def test_the_page_keeps_its_size(self):
        self.launch_fitted()
        self.assertEqual(self.page_size(), PAGE)
        self.assert_centred(self.display.frame_geometry(self.window), self.work_area())


class SwayAtScaleTwo(Fits, AppTestCase):
    scale = 2

    def display_kind(self, size):
        return WaylandDisplay("1920x1080", scale=2)

    def test_the_window_and_its_title_bar_fit_the_output(self):
        self.launch_fitted()
        node = self.display.window(self.window)
        output = self.display.monitors()[0]["rect"]  # physical pixels
        rect, title = node["rect"], node["deco_rect"]
        frame = tuple(round(v * self.scale) for v in (rect["x"], rect["y"] - title["height"], rect["width"],
                                                       rect["height"] + title["height"]))
        self.assert_within(frame, output, node)
        width, height = self.page_size()
        self.assertLess(height, PAGE[1])
        self.assertGreater(width, 900)


if __name__ == "__main__":
    unittest.main()
