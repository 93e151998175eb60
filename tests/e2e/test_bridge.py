"""The page bridge in a real window: what a local page may invoke, that a remote page may invoke
nothing, and the link-click listener."""
import json
import os
import re
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler

from harness import CONFIG, AppTestCase, LoopbackServer, wait_for

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")
SOURCE = CONFIG["source_dir"]


def readme_operations():
    """The operation names in the table of the bridge's documentation."""
    with open(os.path.join(SOURCE, "docs", "page-bridge.md"), encoding="utf-8") as f:
        text = f.read()
    rows = [line for line in text.splitlines() if line.startswith("| ")]
    return [name for row in rows for name in re.findall(r"`([a-z_]+\.[a-z_]+)`", row)]


def configured_operations():
    with open(os.path.join(SOURCE, "desktop", "config.json"), encoding="utf-8") as f:
        groups = json.load(f)["permissions"]["operations"]
    return [name for names in groups.values() for name in names]


class PageServer(LoopbackServer):
    """A remote origin of the test's own: the remote pages, the operation list, and reports."""

    def __init__(self, operations):
        self.reports = []
        self.changed = threading.Condition()
        server = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path == "/operations.json":  # read by the local page too
                    return self.send(json.dumps(operations).encode(), "application/json", cors=True)
                name = os.path.basename(self.path.split("?")[0])
                path = os.path.join(PAGES, name)
                if name in ("remote.html", "frame.html", "huge.html") and os.path.exists(path):
                    with open(path, "rb") as f:
                        return self.send(f.read(), "text/html; charset=utf-8")
                self.send(b"", "text/plain", 404)

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                with server.changed:
                    server.reports.append(json.loads(body or b"{}"))
                    server.changed.notify_all()
                self.send(b"", "text/plain", 204)

            def send(self, body, content_type, status=200, cors=False):
                self.send_response(status)
                if cors:
                    self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

        super().__init__(Handler)

    def wait_for_kind(self, kind, count=1, timeout=30):
        with self.changed:
            self.changed.wait_for(lambda: len(self.of_kind(kind)) >= count, timeout)
            found = self.of_kind(kind)
        if len(found) < count:
            raise AssertionError(f"no {kind!r} report; got {[r.get('kind') for r in self.reports]}")
        return found[count - 1]

    def of_kind(self, kind):
        return [report for report in self.reports if report.get("kind") == kind]


class Bridge(AppTestCase):
    def setUp(self):
        super().setUp()
        self.operations = readme_operations()
        self.pages = PageServer(self.operations)
        self.addCleanup(self.pages.stop)

    def test_the_readme_lists_the_configured_operations(self):
        self.assertEqual(len(self.operations), 95)
        self.assertEqual(sorted(self.operations), sorted(configured_operations()))

    def test_local_page_may_do_what_the_set_grants_and_a_remote_page_nothing(self):
        _, window = self.launch_and_wait_for_window(
            extra_env={"ZODOZU_TEST_START_PATH": "/bridge-test.html?server=" + self.pages.origin})
        local = self.pages.wait_for_kind("local")["results"]
        self.check_local(local)
        remote = self.pages.wait_for_kind("remote", timeout=60)
        self.check_remote(remote)
        self.check_link_clicks(window, remote)

    def check_local(self, r):
        ok = lambda key: (self.assertTrue(r[key]["ok"], f"{key}: {r[key]}"), r[key]["value"])[1]
        refused = lambda key: (self.assertFalse(r[key]["ok"], f"{key}: {r[key]}"), r[key]["error"])[1]
        self.assertEqual(ok("name"), "Zunivela Zodozu")
        self.assertEqual(ok("version"), "0.2.1")
        for key in ("openHttps", "openHttp", "openMailto", "openTel"):
            ok(key)
        self.assertIn("outside the opener scope", refused("openFile"))
        self.assertIn("outside the opener scope", refused("openOwnScheme"))
        self.assertIn("not in the permission set", refused("setTitle"))
        self.assertEqual(ok("title"), "Zunivela — Zodozu de Controle")
        self.assertIs(ok("visible"), True)
        self.assertIn("no window labelled", refused("otherWindow"))
        self.assertEqual(ok("join"), "/a/c")
        self.assertIn("no developer tools", refused("devtools"))
        self.assertIn("unsupported on this platform", refused("tray"))
        self.assertIsNone(ok("deepLink"))
        self.assertEqual(ok("imageSize"), {"width": 2, "height": 1})
        self.assertEqual(ok("imagePixels"), [255, 0, 0, 255, 0, 0, 255, 128])
        ok("imageClosed")
        refused("imageAfterClose")
        self.assertEqual(r["event"]["detail"]["payload"], {"n": 1})
        self.assertEqual(r["event"]["detail"]["id"], r["event"]["listening"]["value"])
        self.check_every_operation(r["every"])
        items = ok("menuItems")
        self.assertEqual(items, [{"rid": items[0]["rid"], "kind": "item", "id": "sair", "text": "Sair"}])
        self.assertIn("cannot hold itself", refused("menuSelf"))
        self.assertEqual(ok("menuText"), "Fechar")
        self.assertTrue(r["maximized"], "window.toggle_maximize did not maximise")
        self.assertTrue(r["restored"], "window.toggle_maximize did not restore")
        # A remote frame inside the local page is judged by its own origin.
        self.assertFalse(r["remoteFrame"]["ok"], r["remoteFrame"])
        self.assertIn(f'origin "{self.pages.origin}" holds no permission', r["remoteFrame"]["error"])

        wait_for(lambda: len(self.opened_urls()) >= 5, 10)
        # Each open runs on its own, so the browser may hear of them in any order.
        self.assertEqual(sorted(self.opened_urls()), sorted([
            "https://example.com/ajuda?x=1", "http://example.com/", "mailto:suporte@example.com",
            "tel:+5511999999999", "https://example.com/link-local"]))

    def check_every_operation(self, every):
        """Every operation of the set, called with no arguments from the local page."""
        self.assertEqual(len(every), 94)  # all but window.toggle_maximize
        unsupported = {name for name in every if name.startswith("tray.")} | {
            "menu.set_as_window_menu", "menu.set_as_windows_menu", "menu.set_as_help_menu",
            "window.activity_name", "window.scene_identifier"}
        readers = {name for name in every if name.startswith("window.")}
        readers -= unsupported | {"window.monitor_from_point"}
        readers |= {"webview.list", "webview.position", "webview.size", "app.name", "app.version",
                    "app.identifier", "app.bundle_type", "app.shell_version", "app.supports_multiple_windows",
                    "deeplink.get_current", "menu.new", "menu.create_default"}
        for name, answer in every.items():
            with self.subTest(operation=name):
                for wrong in ("holds no permission", "not in the permission set", "no such operation"):
                    self.assertNotIn(wrong, answer.get("error", ""))
                if name in unsupported:
                    self.assertIn("unsupported on this platform", answer["error"])
                if name in readers:
                    self.assertTrue(answer["ok"], answer)

    def check_remote(self, remote):
        self.assertEqual(remote["bridge"], "function")
        answers = remote["answers"]
        self.assertEqual(sorted(answers), sorted(self.operations))
        for operation, answer in answers.items():
            self.assertFalse(answer["ok"], f"{operation} was carried out for a remote page")
            self.assertIn(f'origin "{self.pages.origin}" holds no permission', answer["error"], operation)

    def check_link_clicks(self, window, remote):
        # A remote page holds no opener permission, so it gets no link listener: every click is its own.
        self.assertEqual(remote["taken"], {
            "plainBlank": False, "metaBlank": False, "altBlank": False, "middleBlank": False,
            "plainNoTarget": False, "ctrlNoTarget": False, "shiftNoTarget": False, "mailtoBlank": False,
            "ftpBlank": False, "noAddress": False, "spanInLink": False})

        # A real primary click on a target="_blank" https link: the shell itself sends it to the
        # browser; the page stays and no second window opens.
        opened_before = self.opened_urls()
        x, y, width, height = self.display.geometry(window)
        self.display.run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2))
        self.display.run("xdotool", "click", "1")
        click = self.pages.wait_for_kind("click")
        self.assertFalse(click["defaultPrevented"], click)
        wait_for(lambda: len(self.opened_urls()) > len(opened_before), 10)
        self.assertEqual(self.opened_urls(), opened_before + ["https://example.com/externo"])
        self.assertEqual(click["href"], remote["href"], "the page moved")
        windows = self.display.run("xdotool", "search", "--onlyvisible", "--name", "Zodozu").split()
        self.assertEqual(len(windows), 1, "a second window opened")

class BridgeEdges(AppTestCase):
    def setUp(self):
        super().setUp()
        self.pages = PageServer(readme_operations())
        self.addCleanup(self.pages.stop)

    def test_a_remote_call_with_64_mb_of_arguments_is_refused_quickly(self):
        self.launch_and_wait_for_window(
            extra_env={"ZODOZU_TEST_START_PATH": "/bridge-test.html?case=huge&server=" + self.pages.origin})
        report = self.pages.wait_for_kind("huge", timeout=60)
        self.assertFalse(report["answer"]["ok"], report)
        self.assertIn(f'origin "{self.pages.origin}" holds no permission', report["answer"]["error"])
        print(f"64 MB remote call refused after {report['elapsed']:.0f} ms")
        self.assertLess(report["elapsed"], 3000)  # 5 s when the shell parsed the arguments first

    def test_a_page_menu_bar_replaces_the_window_bar(self):
        _, window = self.launch_and_wait_for_window(
            extra_env={"ZODOZU_TEST_START_PATH": "/bridge-test.html?case=menubar&server=" + self.pages.origin})
        _, _, _, height_before = self.display.geometry(window)
        report = self.pages.wait_for_kind("menubar")
        self.assertTrue(report["result"]["ok"], report)
        self.assertEqual(report["innerHeight"], 800, "a second bar took the page's height")
        self.assertEqual(self.display.geometry(window)[3], height_before, "the window changed its height")


if __name__ == "__main__":
    unittest.main()
