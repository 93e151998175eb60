"""The names a screen reader finds for the window's parts, through AT-SPI on the session's
accessibility bus: every part the shell draws has a name in words (never a toolkit's class name),
the web view is named as the panel, and the offline notice is an alert named by its text."""
import json
import os
import re
import unittest

from harness import APP, TITLE, AppTestCase, accessible_tree, wait_for

APPLICATION = os.path.basename(APP)  # its name to AT-SPI
PANEL_NAME = "Painel do Zunivela"
NOTICE = "Sem conexão com o painel. Tentando de novo…"
NOTICE_ACTION = "Tentar agora"
CLASS_NAME = re.compile(r"^(Gtk|Gdk|WebKit)[A-Z]")


def children(nodes, parent):
    """The nodes right below `parent`, in a list in tree order with depths."""
    start = nodes.index(parent) + 1
    below = []
    for node in nodes[start:]:
        if node["depth"] <= parent["depth"]:
            break
        if node["depth"] == parent["depth"] + 1:
            below.append(node)
    return below


class ScreenReader(AppTestCase):
    def setUp(self):
        super().setUp()
        self.start_session_bus()

    def window_nodes(self):
        """What AT-SPI shows of the app once its window is there, in tree order."""
        def read():
            nodes = accessible_tree(self.session_bus.env, APPLICATION)
            ok = isinstance(nodes, list) and any(n["role"] == "frame" and n["name"] == TITLE for n in nodes)
            return nodes if ok else None
        nodes = wait_for(read, 15, 0.5)
        self.assertTrue(nodes, "the window is not on the accessibility bus")
        return nodes

    def test_the_window_names_its_parts_and_the_panel(self):
        self.launch_and_wait_for_window()
        self.service.wait_report(1, 30)
        nodes = self.window_nodes()
        names = [n["name"] for n in nodes if n["name"]]
        self.assertIn(PANEL_NAME, names, json.dumps(nodes, ensure_ascii=False))
        self.assertEqual([n for n in names if CLASS_NAME.match(n)], [], "a part named by its class")
        self.assertEqual(len([n for n in nodes if n["role"] == "menu bar"]), 1)

    def test_the_offline_notice_is_an_alert_named_by_its_text(self):
        self.service.stop()
        self.launch_and_wait_for_window()
        # GTK leaves hidden widgets out of the tree: a notice there is a notice shown.
        def alert():
            nodes = self.window_nodes()
            found = [n for n in nodes if n["role"] == "alert" and n["name"] == NOTICE]
            return (nodes, found[0]) if found else None
        shown = wait_for(alert, 25, 1)
        self.assertTrue(shown, "no alert named by the notice's text: "
                        + json.dumps(self.window_nodes(), ensure_ascii=False))
        nodes, notice = shown
        self.assertIn(("push button", NOTICE_ACTION), [(n["role"], n["name"]) for n in children(nodes, notice)])
        self.assertEqual([n["name"] for n in nodes if CLASS_NAME.match(n["name"])], [])


if __name__ == "__main__":
    unittest.main()
