"""The intro as the app's own WebKit plays it in a real window, judged by the pixels on screen."""
import os
import subprocess
import time
import unittest

from harness import ARTIFACTS, AppTestCase, wait_for

GREY = (0xF6, 0xF6, 0xF7)
ORANGE = (0xE8, 0x5D, 0x26)


def near(pixel, colour, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


class Intro(AppTestCase):
    def page_pixels(self, window, name):
        """A screenshot kept as an artefact, and the web view's 1280x800 pixels from it."""
        path = self.display.screenshot(os.path.join(ARTIFACTS, f"intro-{name}.png"))
        x, y, width, height = self.display.geometry(window)
        top = y + height - 800  # anything above the web view (a menu bar) is not the page
        raw = subprocess.run(["convert", path, "-crop", f"1280x800+{x}+{top}", "-depth", "8", "rgb:-"],
                             capture_output=True, timeout=30, check=True).stdout
        return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]

    def share(self, pixels, test):
        return sum(1 for p in pixels if test(p)) / len(pixels)

    def test_the_scene_at_three_moments_then_the_hand_off(self):
        self.service.panel_delay = 3.0  # the last frame stays while the panel is on its way
        _, window = self.launch_and_wait_for_window()
        shown = time.monotonic()

        def at(seconds):
            time.sleep(max(0.0, shown + seconds - time.monotonic()))

        at(1.5)  # headline on the page grey, no motorbike, no orange field
        pixels = self.page_pixels(window, "1s")
        self.assertGreater(self.share(pixels, lambda p: near(p, GREY)), 0.85)
        self.assertGreater(self.share(pixels, lambda p: max(p) < 60), 0.003, "no dark headline")
        self.assertLess(self.share(pixels, lambda p: near(p, ORANGE, 20)), 0.005)

        at(3.5)  # the black silhouette rides in, near the top; the headline stands lower
        pixels = self.page_pixels(window, "3.5s")
        upper = pixels[: 1280 * 320]
        self.assertGreater(self.share(upper, lambda p: max(p) < 60), 0.015, "no black motorbike")

        at(7.3)  # the orange field with the white logo
        pixels = self.page_pixels(window, "6.5s")
        self.assertGreater(self.share(pixels, lambda p: near(p, ORANGE, 10)), 0.85)
        self.assertGreater(self.share(pixels, lambda p: min(p) > 235), 0.002, "no white logo")

        report = self.service.wait_report(1, 30)[0]
        self.assertEqual(report["href"], self.service.origin + "/zodozu/")


if __name__ == "__main__":
    unittest.main()
