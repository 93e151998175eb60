"""The menu bar in a real display: its shortcuts, the edit keys in a page, full screen, page zoom on
any keyboard layout, the About panel."""
import os
import shutil
import subprocess
import time
import unittest

from accessibility import AccessibilityBus, find, walk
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
    def start(self, extra_env=None):
        app, window = self.launch_and_wait_for_window(extra_env=extra_env)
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


# Tells the service each new size the page sees.
REPORTS_SIZE = """<script>
 let size = [innerWidth, innerHeight];
 setInterval(() => { if (innerWidth !== size[0] || innerHeight !== size[1]) { size = [innerWidth, innerHeight];
   fetch("/report", {method: "POST", body: JSON.stringify({size})}); } }, 100);
</script>"""

# A button filling the page's lower half that asks for the page's own full screen.
ASKS_FOR_FULL_SCREEN = ('<button id="cheia" style="position:fixed;left:0;top:50%;width:100%;height:50%" '
                        'onclick="document.documentElement.requestFullscreen()">Tela cheia</button>')


class WindowKeys(MenuTestCase):
    def full_screen(self, window):
        return "_NET_WM_STATE_FULLSCREEN" in self.display.run("xprop", "-id", window, "_NET_WM_STATE")

    def page_size(self):
        sizes = [r.get("size") for r in self.service.reports if r.get("size")]
        return tuple(sizes[-1]) if sizes else (1280, 800)

    def test_f11_gives_the_whole_screen_to_the_page(self):
        self.service.panel_extra_html = REPORTS_SIZE
        _, window = self.start()
        self.wait_for_panel()
        self.key("F11")
        self.assertTrue(wait_for(lambda: self.full_screen(window), 5))
        # The menu bar goes with the window's frame: the page alone fills the screen.
        self.assertTrue(wait_for(lambda: self.page_size() == (1920, 1080), 5), self.page_size())
        self.key("F11")
        self.assertTrue(wait_for(lambda: not self.full_screen(window), 5))
        self.assertTrue(wait_for(lambda: self.page_size() == (1280, 800), 5), self.page_size())

    def test_the_pages_own_full_screen_shows_the_page_alone_and_f11_ends_it(self):
        self.service.panel_extra_html = REPORTS_SIZE + ASKS_FOR_FULL_SCREEN
        _, window = self.start()
        self.wait_for_panel()
        self.click(640, self.bar_height + 600)  # the page's button
        self.assertTrue(wait_for(lambda: self.full_screen(window), 5), "the page's request did nothing")
        self.assertTrue(wait_for(lambda: self.page_size() == (1920, 1080), 5), self.page_size())
        self.key("F11")
        self.assertTrue(wait_for(lambda: not self.full_screen(window), 5))
        self.assertTrue(wait_for(lambda: self.page_size() == (1280, 800), 5), self.page_size())

    def test_minimise(self):
        _, window = self.start()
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

    def test_each_layouts_own_keys_zoom(self):
        # xdotool presses the key that types each character on the layout in use, with Shift where
        # the layout needs it. French: = and + share a key, minus is on the 6 key, and the 0 key
        # types à without Shift. German: + has a key of its own, = is Shift+0.
        steps = {"fr": [("ctrl+equal", 1.1), ("ctrl+plus", 1.25), ("ctrl+minus", 1.1), ("ctrl+agrave", 1.0)],
                 "de": [("ctrl+plus", 1.1), ("ctrl+equal", 1.25), ("ctrl+minus", 1.1), ("ctrl+0", 1.0)]}
        self.service.panel_extra_html = REPORTS_WIDTH
        self.start()
        self.wait_for_panel()
        for layout, keys in steps.items():
            self.display.run("setxkbmap", layout, check=True)
            time.sleep(0.5)  # GTK reads the new keymap
            for key, expected in keys:
                with self.subTest(layout=layout, key=key):
                    self.key(key)
                    self.wait_for_zoom(expected)


def brand_orange_pixels(shot, rect):
    """How many pixels of the screenshot's rectangle are the icon's orange (#E85D26), give or take."""
    x, y, width, height = rect
    rgb = subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True, timeout=30).stdout
    return sum(1 for i in range(0, len(rgb), 3)
               if abs(rgb[i] - 232) < 8 and abs(rgb[i + 1] - 93) < 8 and abs(rgb[i + 2] - 38) < 8)


def icon_difference(shot, rect, reference):
    """How far the icon drawn in the screenshot's rectangle is from the reference image at the size it
    is drawn (root mean square, 0 to 1): the bounding box of its orange is taken as the icon."""
    x, y, width, height = rect
    box = subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-fill", "black",
                          "-fuzz", "6%", "+opaque", "#E85D26", "-fill", "white", "-opaque", "#E85D26", "-format",
                          "%@", "info:"], capture_output=True, text=True, check=True, timeout=30).stdout
    size, left, top = box.split("+")
    crop = f"{size}+{x + int(left)}+{y + int(top)}"
    done = subprocess.run(["compare", "-metric", "RMSE", "(", shot, "-crop", crop, "+repage", ")",
                           "(", reference, "-resize", f"{size}!", ")", "null:"],
                          capture_output=True, text=True, timeout=30)
    return float(done.stderr.split("(")[1].rstrip(")")), size


class AboutPanel(MenuTestCase):
    def open_about(self):
        """Help, then its last item, by keyboard; the panel's window."""
        def opened():  # on a busy machine the menu may open late: try again
            self.key("F10")
            self.key("Left")  # the bar's last menu, Help
            if CONFIG["help_url"]:
                self.key("Down")  # past Help's own item
            self.key("Return")
            if wait_for(lambda: self.display.find_window("About Zunivela Zodozu"), 3):
                return True
            self.key("Escape", "Escape")
            return False

        self.assertTrue(any(opened() for _ in range(3)), "no About panel")
        time.sleep(0.5)
        return self.display.find_window("About Zunivela Zodozu")

    def test_about_item_opens_the_panel_with_name_version_description_and_website(self):
        bus = AccessibilityBus(self.display.env)
        self.addCleanup(bus.close)
        self.launch_and_wait_for_window(extra_env=bus.env)
        about = self.open_about()
        shot = self.display.screenshot(os.path.join(ARTIFACTS, "about.png"))
        self.assertGreater(brand_orange_pixels(shot, self.display.geometry(about)), 500, "no icon in the About panel")
        panel = next(n for n in find(bus.tree(), "frame") if n["name"] == "About Zunivela Zodozu")
        labels = [n for n in walk(panel) if n["role"] == "label"]
        self.assertEqual([n["name"] for n in labels[:4]],
                         ["Zunivela Zodozu", "0.2.1", "Zodozu de controle do Zunivela (desktop)", "Website"])
        # The website opens in the browser, as every link the shell hands out. (GTK places the
        # panel's objects within its window, from where the frame starts.)
        x, y, _, _ = self.display.geometry(about)
        frame_left, frame_top, _, _ = panel["extents"]
        left, top, width, height = labels[3]["extents"]
        self.display.run("xdotool", "mousemove", "--sync", str(x + left - frame_left + width // 2),
                         str(y + top - frame_top + height // 2), "click", "1")
        self.assertTrue(wait_for(lambda: self.opened_urls(), 10), "the website did not open")
        self.assertEqual(self.opened_urls(), [CONFIG["homepage"]])
        started_with = " ".join(f"{name}={os.environ[name]}" for name in
                                ("GSK_RENDERER", "GDK_DEBUG", "WEBKIT_DISABLE_DMABUF_RENDERER") if name in os.environ)
        with open(self.opener_log + ".environment", encoding="utf-8") as environment:
            self.assertEqual(environment.read(), started_with + "\n",
                             "the browser inherited the app's own drawing settings")

    def assert_sharp_icon(self, reference, extra_env=None):
        self.launch_and_wait_for_window(extra_env=extra_env)
        about = self.open_about()
        shot = self.display.screenshot(os.path.join(ARTIFACTS, f"about-{os.path.basename(reference)}.png"))
        difference, size = icon_difference(shot, self.display.geometry(about), reference)
        # Drawn from the image at its place's size or larger, it is within 0.002; from a smaller one
        # its edges blur (0.06 and more for the 32-pixel icon).
        self.assertLess(difference, 0.02, f"a blurred icon ({size}): {difference}")

    def test_the_built_in_icon_is_sharp(self):
        self.assert_sharp_icon(os.path.join(CONFIG["source_dir"], "desktop", "icons", "128x128.png"))


class AboutPanelAtScaleTwo(AboutPanel):
    display_size = "3840x2160"
    test_about_item_opens_the_panel_with_name_version_description_and_website = None

    def launch_and_wait_for_window(self, *args, extra_env=None, **kwargs):
        return super().launch_and_wait_for_window(*args, extra_env=dict(extra_env or {}, GDK_SCALE="2"), **kwargs)

    def test_the_built_in_icon_is_sharp(self):
        self.assert_sharp_icon(os.path.join(CONFIG["source_dir"], "desktop", "icons", "128x128@2x.png"))

    def test_an_installed_icon_is_sharp(self):
        # Where a user-local install puts the icons: the hicolor theme in the data folder.
        for size, name in ((32, "32x32.png"), (128, "128x128.png"), (256, "128x128@2x.png")):
            folder = os.path.join(self.home, "data", "icons", "hicolor", f"{size}x{size}", "apps")
            os.makedirs(folder, exist_ok=True)
            shutil.copy(os.path.join(CONFIG["source_dir"], "desktop", "icons", name),
                        os.path.join(folder, CONFIG["identifier"] + ".png"))
        self.assert_sharp_icon(os.path.join(CONFIG["source_dir"], "desktop", "icons", "128x128@2x.png"))


if __name__ == "__main__":
    unittest.main()
