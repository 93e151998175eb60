"""What assistive technology sees of the app: a session bus of the test's own that starts only the
accessibility bus (none of the portals or other services the machine may offer), and AT-SPI's tree
of an application read through it, as a screen reader reads it."""
import json
import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
A11Y_SERVICE = "/usr/share/dbus-1/services/org.a11y.Bus.service"
APPLICATION = "zunivela-painel"  # the program's name on the accessibility bus

CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class AccessibilityBus:
    def __init__(self, env):
        self.folder = tempfile.mkdtemp(prefix="zodozu-a11y-")
        services = os.path.join(self.folder, "services")
        os.makedirs(services)
        shutil.copy(A11Y_SERVICE, services)
        config = os.path.join(self.folder, "session.conf")
        with open(config, "w", encoding="utf-8") as out:
            out.write(CONFIG.format(folder=self.folder, services=services))
        self.process = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address"],
                                        env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            self.close()
            raise RuntimeError("the session bus did not start")
        self.env = {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.folder, True)

    def tree(self, application=APPLICATION):
        """The application's objects as nested dicts (role, name, states, extents, children); None
        while it is not on the bus."""
        done = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "helpers", "atspi_tree.py"), application],
                              env=dict(os.environ, **self.env), capture_output=True, text=True, timeout=60)
        nodes = json.loads(done.stdout or "null")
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
