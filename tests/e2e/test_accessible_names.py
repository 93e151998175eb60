"""The names a screen reader finds for the window's parts, through AT-SPI on the session's
accessibility bus: every part the shell draws has a name in words (never a toolkit's class name),
the web view is named as the panel, and the offline notice is an alert named by its text."""
import json
import os
import re
import unittest

from harness import HERE, TITLE, AppTestCase, wait_for

ATSPI = os.path.join(HERE, "helpers", "atspi.py")
PANEL_NAME = "Painel do Zunivela"
NOTICE = "Sem conexão com o painel. Tentando de novo…"
NOTICE_ACTION = "Tentar agora"
CLASS_NAME = re.compile(r"^(Gtk|Gdk|WebKit)[A-Z]")


def nodes(tree):
    yield tree
    for child in tree["children"]:
        yield from nodes(child)


class ScreenReader(AppTestCase):
    def setUp(self):
        super().setUp()
        self.start_session_bus()

    def window_tree(self, app):
        """The main window's accessible tree, once the app has put it on the bus."""
        def read():
            tree = json.loads(self.session_bus.run(ATSPI, str(app.process.pid)) or "null")
            frames = [n for n in nodes(tree) if n["role"] == "frame" and n["name"] == TITLE] if tree else []
            return frames[0] if frames else None
        frame = wait_for(read, 15, 0.5)
        self.assertTrue(frame, "the window is not on the accessibility bus")
        return frame

    def named(self, tree, role, name):
        return [n for n in nodes(tree) if n["role"] == role and n["name"] == name]

    def test_the_window_names_its_parts_and_the_panel(self):
        app, _ = self.launch_and_wait_for_window()
        self.service.wait_report(1, 30)
        tree = self.window_tree(app)
        by_name = [n["name"] for n in nodes(tree) if n["name"]]
        self.assertIn(PANEL_NAME, by_name, json.dumps(tree, ensure_ascii=False))
        self.assertEqual([n for n in by_name if CLASS_NAME.match(n)], [], "a part named by its class")
        self.assertEqual(len([n for n in nodes(tree) if n["role"] == "menu bar"]), 1)

    def test_the_offline_notice_is_an_alert_named_by_its_text(self):
        self.service.stop()
        app, _ = self.launch_and_wait_for_window()
        # GTK leaves hidden widgets out of the tree: a notice there is a notice shown.
        alert = wait_for(lambda: self.named(self.window_tree(app), "alert", NOTICE), 25, 1)
        self.assertTrue(alert, "no alert named by the notice's text: "
                        + json.dumps(self.window_tree(app), ensure_ascii=False))
        self.assertEqual([(n["role"], n["name"]) for n in alert[0]["children"] if n["role"] == "push button"],
                         [("push button", NOTICE_ACTION)])
        tree = self.window_tree(app)
        self.assertEqual([n["name"] for n in nodes(tree) if CLASS_NAME.match(n["name"])], [])


if __name__ == "__main__":
    unittest.main()
