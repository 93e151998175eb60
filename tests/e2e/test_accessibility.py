"""What assistive technology reads of the app through AT-SPI, as a screen reader reads it, and a
path driven by AT-SPI actions alone. With GTK 4.14 and later (Debian 13) WebKit links the page's
own tree under the web view; with GTK 4.8 (Debian 12) only the app's own widgets are there."""
import json
import os
import re
import subprocess
import time
import unittest

from harness import HERE, SERVICE_PORT, TITLE, AppTestCase, standin, wait_for

TREE_TOOL = os.path.join(HERE, "helpers", "atspi_nested.py")
MENUS = ["File", "Edit", "View", "Window", "Help"]  # the Linux bar, GNOME's layout
INTRO_HEADING = "Feito para luva, capacete e moto ligada."
RETRYING = "Sem conexão com o painel. Tentando de novo…"
PANEL_NAME = "Painel do Zunivela"  # the web view's
CLASS_NAME = re.compile(r"^(Gtk|Gdk|WebKit)[A-Z]")


def nodes(node, path=()):
    """Every node of a tree, with the roles of those above it."""
    yield node, path
    for child in node["children"]:
        yield from nodes(child, path + (node["role"],))


def named(tree, role, name=None):
    return [n for n, _ in nodes(tree) if n["role"] == role and (name is None or " ".join(n["name"].split()) == name)]


def outline(tree):
    """The tree as a screen reader's user would list it: role and name, one node a line."""
    return "\n".join("  " * len(path) + f"{n['role']} {n['name']!r}" for n, path in nodes(tree))


def visible(node):
    return "visible" in node["states"]


def buttons(tree, name):
    """AT-SPI 2.46 and later call a push button "button"."""
    return [n for role in ("push button", "button") for n in named(tree, role, name)]


def alerts(tree, name=None):
    """What a screen reader announces as it appears: GTK's alert role ("alert", or "notification"
    as some versions name it to AT-SPI)."""
    return [n for role in ("alert", "notification") for n in named(tree, role, name) if visible(n)]


class Accessibility(AppTestCase):
    def setUp(self):
        super().setUp()
        self.bus = self.session_bus()

    def launch_read(self):
        app, _ = self.launch_and_wait_for_window(extra_env={"DBUS_SESSION_BUS_ADDRESS": self.bus})
        self.assertTrue(wait_for(lambda: self.tree(app), 20), "the app is not on the accessibility bus")
        return app

    def atspi(self, *arguments):
        # The system's Python: its GObject bindings reach libatspi.
        return subprocess.run(["/usr/bin/python3", TREE_TOOL, *arguments], capture_output=True, text=True,
                              timeout=60, env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus))

    def tree(self, app):
        done = self.atspi("tree", str(app.process.pid))
        return json.loads(done.stdout) if done.returncode == 0 else None

    def page_reachable(self, tree):
        major, minor = (int(part) for part in tree["version"].split(".")[:2])
        return (major, minor) >= (4, 14)

    def test_the_window_its_menu_bar_and_the_page(self):
        app = self.launch_read()
        tree = self.tree(app)
        self.assertEqual(tree["toolkit"], "GTK")
        (frame,) = named(tree, "frame", TITLE)
        self.assertTrue(visible(frame))
        (bar,) = named(frame, "menu bar")
        self.assertEqual([item["name"] for item in bar["children"] if item["role"] == "menu item"], MENUS)
        # Every part the shell draws has a name in words: the web view is named as the panel, and
        # no part by its toolkit class (GTK 4.8 names an unnamed widget after it: "WebKitWebView").
        self.assertTrue([n for n, _ in nodes(frame) if n["name"] == PANEL_NAME], outline(tree))
        self.assertEqual([n["name"] for n, _ in nodes(tree) if CLASS_NAME.match(n["name"])], [], outline(tree))

        if not self.page_reachable(tree):
            # GTK 4.8's WebKit keeps the page's tree to itself (docs/linux.md).
            self.assertEqual(named(tree, "document web"), [])
            return
        # The intro: its heading and the logo, under the web view.
        intro = wait_for(lambda: named(self.tree(app), "heading", INTRO_HEADING), 10)
        self.assertTrue(intro, "the intro's heading is not read:\n" + outline(self.tree(app)))
        page = self.tree(app)
        (document,) = [n for n, path in nodes(page) if n["role"] == "document web"]
        self.assertTrue(named(document, "image", "Zunivela"), "the logo is not read")
        # The panel: its controls, by the names the page gives them.
        self.assertTrue(self.service.wait_report(1, 30), "the panel never loaded")
        panel = wait_for(lambda: named(self.tree(app), "link", "Entrar com Google"), 10)
        self.assertTrue(panel, "the panel's sign-in link is not read:\n" + outline(self.tree(app)))
        self.assertTrue(named(self.tree(app), "entry", "campo"), "the panel's field is not read")

    def test_the_waiting_notice_is_an_alert_and_its_button_works_by_assistive_technology_alone(self):
        self.service.stop()
        app = self.launch_read()
        # The hand-off fails at 6.6 s; a few seconds later the window says so over the last frame.
        alert = wait_for(lambda: alerts(self.tree(app), RETRYING), 25)
        self.assertTrue(alert, "no alert while the panel is unreachable:\n" + outline(self.tree(app)))
        self.assertEqual([n["name"] for n, _ in nodes(self.tree(app)) if CLASS_NAME.match(n["name"])], [])
        button = buttons(alert[0], "Tentar agora")
        self.assertEqual(len(button), 1, outline(alert[0]))
        button = button[0]
        self.assertIn("click", button["actions"])
        time.sleep(10)  # attempts 2, 4, 8, 16 s apart: the next is at least a few seconds away
        self.service = standin.Service(SERVICE_PORT).start()
        self.addCleanup(self.service.stop)
        pressed = time.monotonic()
        self.assertEqual(self.atspi("act", str(app.process.pid), button["role"], "Tentar agora").returncode, 0)
        self.assertTrue(self.service.wait_report(1, 20), "the panel never loaded")
        self.assertLess(time.monotonic() - pressed, 8, "the button did not try at once")
        self.assertTrue(wait_for(lambda: not alerts(self.tree(app)), 5), "the alert stayed over the panel")


if __name__ == "__main__":
    unittest.main()
