"""The window operations a page may call, against a real window: positions, sizes, scale, monitors
and states as the page hears them, each set beside what the display server itself reports, while
the display and the page change the window. The suite lives in WindowOperations; each display (and
scale) it runs on is a small class below, and the display-specific reads live in displays.py."""
import itertools
import json
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler

from harness import AppTestCase, Display, LoopbackServer, WaylandDisplay, wait_for


class PageDriver(LoopbackServer):
    """The test's own origin: hands the page one operation at a time (long polling on /next) and
    collects its answers."""

    def __init__(self):
        self.commands = []
        self.answers = {}
        self.changed = threading.Condition()
        self.ids = itertools.count(1)
        driver = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                with driver.changed:
                    driver.changed.wait_for(lambda: driver.commands, 10)
                    command = driver.commands.pop(0) if driver.commands else {}
                body = json.dumps(command).encode()
                self.send_response(200)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                try:
                    self.wfile.write(body)
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the app closed while its page waited for the next operation

            def do_POST(self):
                report = json.loads(self.rfile.read(int(self.headers.get("Content-Length") or 0)) or b"{}")
                with driver.changed:
                    driver.answers[report.get("id")] = report.get("answer")
                    driver.changed.notify_all()
                self.send_response(204)
                self.end_headers()

        super().__init__(Handler)

    def ask(self, operation, args=None, timeout=20):
        """The page's answer: {"ok": true, "value": ...} or {"ok": false, "error": ...}."""
        with self.changed:
            command_id = next(self.ids)
            self.commands.append({"id": command_id, "operation": operation, "args": args or {}})
            self.changed.notify_all()
            if not self.changed.wait_for(lambda: command_id in self.answers, timeout):
                raise AssertionError(f"the page did not answer {operation}")
            return self.answers.pop(command_id)


def rect_of(position, size):
    return (position["x"] if position else None, position["y"] if position else None, size["width"],
            size["height"])


class WindowOperations:
    """The suite. A test case class mixes it with AppTestCase and names the display and the scale."""
    scale = 1

    def setUp(self):
        super().setUp()
        self.driver = PageDriver()
        self.addCleanup(self.driver.stop)
        env = {"ZODOZU_TEST_START_PATH": "/bridge-test.html?case=driven&server=" + self.driver.origin}
        env.update(self.scale_env())
        _, self.window = self.launch_and_wait_for_window(extra_env=env)
        self.value("window.title")  # the page is up and driving
        time.sleep(0.5)  # the window manager's first placement has settled

    def scale_env(self):
        return {}

    def ask(self, operation, args=None):
        return self.driver.ask(operation, args)

    def value(self, operation, args=None):
        answer = self.ask(operation, args)
        self.assertTrue(answer["ok"], f"{operation}: {answer}")
        return answer["value"]

    def agree(self, read_page, read_display, what, timeout=5):
        """Waits until the page's answer and the display's report are the same, then compares them:
        the window changes asynchronously, so either side may trail the other for a moment."""
        last = {}

        def same():
            last["page"], last["display"] = read_page(), read_display()
            return last["page"] == last["display"]
        wait_for(same, timeout, 0.2)
        self.assertEqual(last["page"], last["display"], what)
        return last["page"]

    # Reads through the page, in the display's shape.

    def inner(self):
        position = self.ask("window.inner_position")
        return rect_of(position.get("value"), self.value("window.inner_size"))

    def outer(self):
        position = self.ask("window.outer_position")
        return rect_of(position.get("value"), self.value("window.outer_size"))

    def page_states(self, names):
        operations = {"maximised": "window.is_maximized", "minimised": "window.is_minimized",
                      "full_screen": "window.is_fullscreen", "focused": "window.is_focused",
                      "visible": "window.is_visible", "resizable": "window.is_resizable"}
        return {name: self.value(operations[name]) for name in names}

    def display_states(self, *names):
        reported = self.display.window_states(self.window)
        return {name: reported[name] for name in names if name in reported}

    def states_agree(self, *names, what=""):
        """The named states as both sides see them (those the display knows)."""
        known = list(self.display_states(*names))
        return self.agree(lambda: self.page_states(known), lambda: self.display_states(*known), what or names)

    def check_geometry(self, what):
        """Content and whole window against the display. Positions must match to the pixel where the
        display reports them and be refused where it keeps them to itself; X11 tells the frame's
        extents, so the whole window matches exactly there too. Where the compositor draws the frame
        without telling its size (sway), the page's whole window lies between the content and the
        compositor's frame."""
        inner = self.agree(self.inner, lambda: self.display.client_rect(self.window), f"content, {what}")
        frame = self.display.frame_rect(self.window)
        if frame[0] is not None:
            self.agree(self.outer, lambda: self.display.frame_rect(self.window), f"whole window, {what}")
        else:
            self.assertFalse(self.ask("window.outer_position")["ok"])
            outer = self.value("window.outer_size")
            self.assertTrue(inner[2] <= outer["width"] <= frame[2] and inner[3] <= outer["height"] <= frame[3],
                            (what, inner, outer, frame))
        return inner

    def expected_monitors(self):
        """The display's monitors as the page describes a monitor."""
        return [{"name": m["name"], "position": {"x": m["rect"][0], "y": m["rect"][1]},
                 "size": {"width": m["rect"][2], "height": m["rect"][3]}} for m in self.display.monitors()]

    def monitor_shape(self, monitor):
        return {key: monitor[key] for key in ("name", "position", "size")} if monitor else None

    # The suite.

    def test_geometry_scale_and_monitors(self):
        self.assertEqual(self.value("window.scale_factor"), self.scale)
        metrics = self.value("page.metrics")
        self.assertEqual(metrics["devicePixelRatio"], self.scale)
        self.assertEqual((metrics["innerWidth"], metrics["innerHeight"]), (1280, 800))

        inner = self.check_geometry("as opened")
        # The web view fills the content below the window's own bar (the menu bar), edge to edge.
        view_at, view_size = self.value("webview.position"), self.value("webview.size")
        self.assertEqual((view_size["width"], view_size["height"]), (1280 * self.scale, 800 * self.scale))
        self.assertEqual(view_at["x"], 0)
        self.assertEqual(view_at["y"] + view_size["height"], inner[3])
        self.assertEqual(view_size["width"], inner[2])

        monitors = self.expected_monitors()
        self.assertEqual([self.monitor_shape(m) for m in self.value("window.available_monitors")], monitors)
        for monitor in self.value("window.available_monitors"):
            self.assertEqual(monitor["scale_factor"], self.scale)
        primary = next((m for m, d in zip(monitors, self.display.monitors()) if d["primary"]), monitors[0])
        self.assertEqual(self.monitor_shape(self.value("window.primary_monitor")), primary)
        self.assertEqual(self.monitor_shape(self.value("window.current_monitor")), monitors[0])
        middle = {"x": monitors[0]["position"]["x"] + monitors[0]["size"]["width"] // 2,
                  "y": monitors[0]["position"]["y"] + monitors[0]["size"]["height"] // 2}
        self.assertEqual(self.monitor_shape(self.value("window.monitor_from_point", middle)), monitors[0])
        beyond = {"x": monitors[0]["size"]["width"] * 3, "y": -5}
        self.assertIsNone(self.value("window.monitor_from_point", beyond))

        pointer = self.display.place_pointer(333, 444)
        if pointer:
            self.assertEqual(pointer, (333, 444))
            self.assertEqual(self.value("window.cursor_position"), {"x": 333, "y": 444})
        else:
            self.assertFalse(self.ask("window.cursor_position")["ok"])

    def test_states_follow_the_display(self):
        opened = self.states_agree("maximised", "minimised", "full_screen", "focused", "visible", "resizable",
                                   what="as opened")
        expected = {"maximised": False, "minimised": False, "full_screen": False, "focused": True,
                    "visible": True, "resizable": True}
        self.assertEqual(opened, {name: expected[name] for name in opened})
        self.assertEqual(self.page_states(expected), expected)
        self.assertIs(self.value("window.is_maximizable"), True)

        other = self.display.other_window()
        self.addCleanup(other.kill)
        self.assertEqual(self.states_agree("focused", what="another window took the focus"), {"focused": False})
        self.display.activate(self.window)
        self.assertEqual(self.states_agree("focused", what="activated again"), {"focused": True})
        other.kill()

        self.display.set_full_screen(self.window, True)
        self.assertEqual(self.states_agree("full_screen", what="full screen"), {"full_screen": True})
        wait_for(lambda: self.value("window.is_fullscreen"), 5)
        self.assertIs(self.value("window.is_fullscreen"), True)
        screen = self.display.monitors()[0]["rect"]
        self.assertEqual(self.check_geometry("full screen")[2:], screen[2:])
        self.display.set_full_screen(self.window, False)
        wait_for(lambda: not self.value("window.is_fullscreen"), 5)
        self.assertIs(self.value("window.is_fullscreen"), False)
        self.states_agree("full_screen", what="full screen left")

    def test_the_page_maximises_and_restores(self):
        before = self.check_geometry("before maximising")
        if "maximised" not in self.display.window_states(self.window):
            # sway has no maximised state and keeps a floating window at its size: the page's
            # request changes nothing, and the page hears exactly that.
            self.value("window.toggle_maximize")
            time.sleep(1)  # room for a change that must not come
            self.assertIs(self.value("window.is_maximized"), False)
            self.assertEqual(self.check_geometry("after asking to maximise")[2:], before[2:])
            return
        self.value("window.toggle_maximize")
        self.assertTrue(wait_for(lambda: self.value("window.is_maximized"), 5), "not maximised")
        self.assertEqual(self.states_agree("maximised", what="maximised"), {"maximised": True})
        # No panels on this desktop: the whole window covers the screen. GTK sizes its content in
        # whole logical pixels, so at scale 2 an odd height left by the frame is rounded up and the
        # frame overhangs the screen by at most scale - 1 pixels.
        screen = self.display.monitors()[0]["rect"]
        whole = self.outer()
        for got, wanted in zip(whole[2:], screen[2:]):
            self.assertTrue(wanted <= got <= wanted + self.scale - 1, (whole, screen))
        self.check_geometry("maximised")

        self.value("window.toggle_maximize")
        self.assertTrue(wait_for(lambda: not self.value("window.is_maximized"), 5), "not restored")
        self.assertEqual(self.states_agree("maximised", what="restored"), {"maximised": False})
        self.assertEqual(self.check_geometry("restored")[2:], before[2:])

    def test_moved_resized_and_minimised_by_the_display(self):
        self.display.resize(self.window, 1000 * self.scale, 700 * self.scale)
        self.assertEqual(self.check_geometry("resized")[2:], (1000 * self.scale, 700 * self.scale))

        # Moved: where the display tells positions the page must say the same, elsewhere (sway)
        # it says it cannot know, and the size stays.
        before = self.display.position(self.window)
        self.display.move(self.window, 200, 150)
        self.assertTrue(wait_for(lambda: self.display.position(self.window) != before, 5), "the window did not move")
        self.assertEqual(self.check_geometry("moved")[2:], (1000 * self.scale, 700 * self.scale))

        if "minimised" in self.display.window_states(self.window):
            self.assertTrue(self.display.minimise(self.window), "the window manager did not minimise")
            self.assertEqual(self.states_agree("minimised", "focused", "visible", what="minimised"),
                             {"minimised": True, "focused": False, "visible": False})
            self.display.activate(self.window)
            self.assertEqual(self.states_agree("minimised", "focused", "visible", what="restored"),
                             {"minimised": False, "focused": True, "visible": True})
        else:
            # sway has no minimise; its scratchpad takes the window off the screen, which a Wayland
            # client hears only as the loss of focus (docs/linux.md: "What each desktop gives").
            self.display.hide(self.window)
            self.assertEqual(self.states_agree("focused", what="hidden"), {"focused": False})
            with self.subTest("visible while hidden"):
                self.skipTest("Wayland tells a client nothing when its window leaves the screen: "
                              "the page still hears visible, not minimised")
            self.display.show(self.window)
            self.assertEqual(self.states_agree("focused", "visible", what="shown again"),
                             {"focused": True, "visible": True})


class OnX11(WindowOperations, AppTestCase):
    display_kind = Display


class OnX11AtScaleTwo(WindowOperations, AppTestCase):
    display_kind = Display
    display_size = "3840x2160"
    scale = 2

    def scale_env(self):
        return {"GDK_SCALE": "2"}


class OnSway(WindowOperations, AppTestCase):
    display_kind = WaylandDisplay


class OnSwayAtScaleTwo(WindowOperations, AppTestCase):
    display_size = "3840x2160"
    scale = 2

    def display_kind(self, size):
        return WaylandDisplay(size, scale=2)


if __name__ == "__main__":
    unittest.main()
