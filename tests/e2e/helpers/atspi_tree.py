#!/usr/bin/python3
"""Prints, as JSON, what assistive technology sees of one application: every accessible object of
it with its role, name, states, extents and depth, in tree order. Run with the Debian Python (it needs
python3-gi and the AT-SPI typelib) in the environment of the application's session bus.

    atspi_tree.py APPLICATION-NAME [ACTION ROLE NAME]

With ACTION "do", the first object of ROLE named NAME has its first action done (a click, for a
button or a menu item) before the tree is printed; "focus" gives it the keyboard."""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# A web process that shows a page's dialog waits for its answer and answers nothing else, so its
# objects (the page's, under the web view, where GTK 4.14 and later link them) would hold each
# read for libatspi's 15 s allowance for a starting application: a short limit, from the start.
Atspi.set_timeout(2000, -1)


def walk(node, depth, out, limit=4000):
    if node is None or len(out) >= limit:
        return
    try:
        states = node.get_state_set().get_states()
        out.append({"role": node.get_role_name(), "name": node.get_name() or "", "depth": depth,
                    "states": sorted(Atspi.StateType(s).value_nick for s in states), "extents": extents(node),
                    "node": node})
        for i in range(node.get_child_count()):
            walk(node.get_child_at_index(i), depth + 1, out, limit)
    except gi.repository.GLib.Error:
        pass  # gone while we looked


def extents(node):
    """Where the object is, [x, y, width, height], in its window's coordinates: GTK 4 knows no
    screen positions under X11 (4.8 gives window coordinates for them, 4.18 zeros), and its window
    coordinates start where it draws, which may lie inside the X window (see the frame's own)."""
    component = node.get_component_iface()
    if component is None:
        return None
    box = component.get_extents(Atspi.CoordType.WINDOW)
    return [box.x, box.y, box.width, box.height]


def application(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None


def main():
    name = sys.argv[1]
    app = application(name)
    if app is None:
        print(json.dumps({"error": f"no application {name!r}"}))
        return 1
    nodes = []
    walk(app, 0, nodes)
    if len(sys.argv) == 5:
        action, role, wanted = sys.argv[2:5]
        target = next((n["node"] for n in nodes if n["role"] == role and n["name"] == wanted), None)
        if target is None:
            print(json.dumps({"error": f"no {role} named {wanted!r}"}))
            return 1
        if action == "do":
            Atspi.Action.do_action(target, 0)
        elif action == "focus":
            Atspi.Component.grab_focus(target)
    print(json.dumps([{k: v for k, v in n.items() if k != "node"} for n in nodes], ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
