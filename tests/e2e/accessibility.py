"""What assistive technology sees of the app: a session bus of the test's own that starts only the
accessibility bus (none of the portals or other services the machine may offer), and AT-SPI's tree
of an application read through it, as a screen reader reads it."""
import os
import shutil
import tempfile

from harness import SessionBus, accessible_tree

APPLICATION = "zunivela-painel"  # the program's name on the accessibility bus


class AccessibilityBus:
    """A session bus of the test's own with the accessibility bus alone on it; `env` is what a
    launch adds to its environment to be on it."""

    def __init__(self, env):
        self.folder = tempfile.mkdtemp(prefix="zodozu-a11y-")
        self.bus = SessionBus(env, self.folder)
        self.address = self.bus.address
        self.env = {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def close(self):
        self.bus.close()
        shutil.rmtree(self.folder, True)

    def tree(self, application=APPLICATION):
        """The application's objects as nested dicts (role, name, states, extents, children); None
        while it is not on the bus."""
        try:
            nodes = accessible_tree(dict(os.environ, **self.env), application)
        except AssertionError:
            return None
        return nested(nodes) if isinstance(nodes, list) and nodes else None


def nested(nodes):
    """The helper's objects in tree order, each with its depth, as a tree."""
    root, parents = None, []
    for node in nodes:
        node = dict(node, children=[])
        del parents[node["depth"]:]
        if parents:
            parents[-1]["children"].append(node)
        else:
            root = node
        parents.append(node)
    return root


def walk(node):
    """Every object of a tree, depth first."""
    if node:
        yield node
        for child in node["children"]:
            yield from walk(child)


def find(node, role, showing=None):
    return [n for n in walk(node) if n["role"] == role and (showing is None or ("showing" in n["states"]) == showing)]


def menu_bar_titles(tree):
    bars = find(tree, "menu bar")
    return [item["name"] for item in bars[0]["children"] if item["role"] == "menu item"] if bars else []


def open_menu_items(tree):
    """The names of the items of the menu that has the keyboard, in order (GTK 4.8 marks no menu
    as showing: the open one is the one with the focused item)."""
    for menu in find(tree, "menu"):
        items = [n for n in walk(menu) if n["role"] == "menu item"]
        if any("focused" in n["states"] for n in items):
            return [n["name"] for n in items]
    return []


def focused(tree):
    """The name of what has the keyboard: in the active window, where one is."""
    windows = [w for w in (tree or {}).get("children", []) if "active" in w["states"]] or [tree]
    return next((n["name"] for w in windows for n in walk(w) if "focused" in n["states"]), None)
