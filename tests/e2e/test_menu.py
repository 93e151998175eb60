"""The menu bar in a real display: its shortcuts, the edit keys in a page, the About panel."""
import os
import subprocess
import time
import unittest

from harness import ARTIFACTS, CONFIG, AppTestCase, wait_for

CONTENT_HEIGHT = 800
PANEL_BACKGROUND = (246, 246, 247)

# A page that keeps Ctrl+W for itself and says so.
KEEPS_KEYS = """<!doctype html><html><body style="background:#F6F6F7"><script>
const report = body => fetch("/report", {method: "POST", headers: {"Content-Type": "application/json"},
                                        body: JSON.stringify(body)});
addEventListener("keydown", event => {
  if (event.ctrlKey && ["m", "w"].includes(event.key)) { event.preventDefault(); report({kept: event.key}); }
});
report({ready: true});
</script></body></html>"""


class MenuTestCase(AppTestCase):
    def start(self):
        app, window = self.launch_and_wait_for_window()
        x, y, _, height = self.display.geometry(window)
        self.window, self.origin, self.bar_height = window, (x, y), height - CONTENT_HEIGHT
        self.assertGreater(self.bar_height, 0, "no menu bar above the page")
        return app, window

    def click(self, x, y):
        self.origin = self.display.geometry(self.window)[:2]  # the window may have moved since it showed
        self.display.run("xdotool", "mousemove", str(self.origin[0] + x), str(self.origin[1] + y), "click", "1")

    def key(self, *keys):
        self.display.run("xdotool", "key", *keys)
        time.sleep(0.3)

    def selection(self, which):
        return self.display.run("xclip", "-o", "-selection", which)

    def wait_for_panel(self):
        """The panel reports before its first paint; wait until it is on screen."""
        self.service.wait_report(1, 30)
        shot = os.path.join(self.home, "screen.png")
        probe = (self.origin[0] + 5, self.origin[1] + self.bar_height + 100)
        painted = wait_for(lambda: self.display.pixel(self.display.screenshot(shot), *probe) == PANEL_BACKGROUND, 10)
        self.assertTrue(painted, "the panel never appeared")


class QuitKeys(MenuTestCase):
    def test_quit_and_close_window_end_with_status_0_and_remove_the_socket(self):
        for key in ("ctrl+q", "ctrl+w"):
            with self.subTest(key=key):
                app, _ = self.start()
                self.assertTrue(os.path.exists(self.socket_path))
                self.key(key)
                self.assertEqual(app.wait(), 0)
                self.assertFalse(os.path.exists(self.socket_path))

    def test_page_keeps_the_keys_it_handles_but_not_close(self):
        service = self.service
        # This test's page stands in for the panel.
        service._panel = lambda handler: service._send(handler, 200, "text/html; charset=utf-8", KEEPS_KEYS)
        app, window = self.start()
        self.wait_for_panel()
        self.key("ctrl+m")
        self.assertEqual(service.wait_report(2, 10)[1], {"kept": "m"})
        time.sleep(1)
        self.assertFalse(self.display.is_minimised(window), "Ctrl+M minimised the window although the page took it")
        # Closing is the shell's: it runs before the page sees the key.
        self.key("ctrl+w")
        self.assertEqual(app.wait(), 0)
        self.assertEqual(len(service.reports), 2, "the page saw Ctrl+W")


class EditKeys(MenuTestCase):
    def field_text(self):
        self.key("ctrl+a")  # selecting sets the primary selection, which leaves the clipboard alone
        return self.selection("primary")

    def test_edit_keys_act_on_the_focused_text_field(self):
        self.start()
        self.wait_for_panel()

        def focus_field():  # a busy page may still be settling: click until the field has the focus
            self.click(100, self.bar_height + 212)
            return self.field_text() == "texto de teste"

        self.assertTrue(wait_for(focus_field, 30, 0.5), "cannot focus the panel's text field")
        self.key("ctrl+c")
        self.assertEqual(self.selection("clipboard"), "texto de teste")

        doubled = "texto de teste" * 2
        steps = [  # keys, text typed after them, field afterwards
            (["End", "ctrl+v"], "", doubled),
            (["End"], "xyz", doubled + "xyz"),
            (["End", "ctrl+z"], "", doubled),  # WebKit binds no undo key: the menu's shortcut does it
            (["ctrl+shift+z"], "", doubled + "xyz"),
            (["ctrl+a", "ctrl+x", "End"], "k", "k"),
        ]
        for keys, typed, expected in steps:
            with self.subTest(keys=keys, typed=typed):
                self.key(*keys)
                if typed:
                    self.display.run("xdotool", "type", typed)
                self.assertEqual(self.field_text(), expected)
        self.assertEqual(self.selection("clipboard"), doubled + "xyz", "cut did not reach the clipboard")


class WindowKeys(MenuTestCase):
    def test_full_screen_and_minimise(self):
        _, window = self.start()

        def state():
            return self.display.run("xprop", "-id", window, "_NET_WM_STATE")

        self.key("ctrl+super+f")
        self.assertTrue(wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in state(), 5))
        self.key("ctrl+super+f")
        self.assertTrue(wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" not in state(), 5))
        self.key("ctrl+m")
        self.assertTrue(wait_for(lambda: self.display.is_minimised(window), 5))


# Tells the service each new width the page sees: page zoom changes it (1280 CSS pixels at 100 %).
REPORTS_WIDTH = """<script>
 let seen = innerWidth;
 setInterval(() => { if (innerWidth !== seen) { seen = innerWidth;
   fetch("/report", {method: "POST", body: JSON.stringify({zoomedWidth: seen})}); } }, 100);
</script>"""


class PageZoomKeys(MenuTestCase):
    def zoom(self):
        """The page's zoom, from the width it reported last."""
        widths = [r.get("zoomedWidth", r.get("width")) for r in self.service.reports]
        return round(1280 / [w for w in widths if w][-1], 2)

    def wait_for_zoom(self, expected):
        self.assertTrue(wait_for(lambda: self.zoom() == expected, 10), f"zoom {self.zoom()}, not {expected}")

    def test_keys_and_the_wheel_zoom_the_page_and_the_zoom_outlives_a_restart(self):
        self.service.panel_extra_html = REPORTS_WIDTH
        app, window = self.start()
        self.wait_for_panel()
        self.assertEqual(self.zoom(), 1.0)
        self.key("ctrl+plus")
        self.wait_for_zoom(1.1)
        self.key("ctrl+q")
        self.assertEqual(app.wait(), 0)
        kept = os.path.join(self.home, "data", CONFIG["identifier"], "page-zoom")
        self.assertEqual(os.stat(kept).st_mode & 0o777, 0o600)

        reports = len(self.service.reports)
        app, window = self.start()
        self.service.wait_report(reports + 1, 30)
        self.assertEqual(self.zoom(), 1.1, "the zoom was lost on restart")
        x, y, width, height = self.display.geometry(window)
        self.display.run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2))
        self.display.run("xdotool", "keydown", "ctrl", "click", "4", "keyup", "ctrl")  # the wheel up
        self.wait_for_zoom(1.25)
        for keys, expected in (("ctrl+minus", 1.1), ("ctrl+0", 1.0), ("ctrl+equal", 1.1)):
            with self.subTest(keys=keys):
                self.key(keys)
                self.wait_for_zoom(expected)


def brand_orange_pixels(shot, rect):
    """How many pixels of the screenshot's rectangle are the icon's orange (#E85D26), give or take."""
    x, y, width, height = rect
    rgb = subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True, timeout=30).stdout
    return sum(1 for i in range(0, len(rgb), 3)
               if abs(rgb[i] - 232) < 8 and abs(rgb[i + 1] - 93) < 8 and abs(rgb[i + 2] - 38) < 8)


class AboutPanel(MenuTestCase):
    def test_about_item_opens_the_panel_with_name_and_version_only(self):
        self.start()

        def open_about():  # on a busy machine the menu may open late: try again
            self.click(30, self.bar_height // 2)  # the application menu
            time.sleep(1)
            self.click(30, self.bar_height + 21)  # its first item
            if wait_for(lambda: self.display.find_window("About Zunivela Zodozu"), 3):
                return True
            self.key("Escape")
            return False

        self.assertTrue(any(open_about() for _ in range(3)), "no About panel")
        time.sleep(0.5)
        shot = self.display.screenshot(os.path.join(ARTIFACTS, "about.png"))
        # The application's icon (the built-in one, run from the build folder) stands in the panel.
        about = self.display.find_window("About Zunivela Zodozu")
        self.assertGreater(brand_orange_pixels(shot, self.display.geometry(about)), 500, "no icon in the About panel")
        # Its texts are selectable: Tab walks them, each landing in the primary selection. Only
        # the name and the version are there (no copyright, comments or website).
        seen = [self.selection("primary")]
        for _ in range(2):
            self.key("Tab")
            seen.append(self.selection("primary"))
        self.assertEqual(seen, ["Zunivela Zodozu", "0.2.1", "Zunivela Zodozu"])


if __name__ == "__main__":
    unittest.main()
