#!/usr/bin/python3
"""Prints, as JSON, what assistive technology sees of one application on the accessibility bus:
each object's role, name and states, and its children. Run with the system's Python, which has
the AT-SPI bindings (python3-gi, gir1.2-atspi-2.0). Usage: atspi_tree.py APPLICATION_NAME"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

STATES = {"showing": Atspi.StateType.SHOWING, "focused": Atspi.StateType.FOCUSED, "active": Atspi.StateType.ACTIVE,
          "selected": Atspi.StateType.SELECTED, "checked": Atspi.StateType.CHECKED}


def node(accessible, depth=0):
    states = accessible.get_state_set()
    children = []
    if depth < 40:
        for i in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(i)
            if child is not None:
                children.append(node(child, depth + 1))
    return {"role": accessible.get_role_name(), "name": accessible.get_name() or "",
            "states": [name for name, state in STATES.items() if states.contains(state)],
            "extents": extents(accessible), "children": children}


def extents(accessible):
    """Where it is on the screen, (x, y, width, height), if it says."""
    component = accessible.get_component_iface()
    if component is None:
        return None
    try:
        box = component.get_extents(Atspi.CoordType.SCREEN)
    except gi.repository.GLib.Error:
        return None
    return [box.x, box.y, box.width, box.height]


def main(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(i)
        if application is not None and application.get_name() == name:
            print(json.dumps(node(application)))
            return 0
    print("null")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
