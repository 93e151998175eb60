"""What assistive technology reads of one running application, through AT-SPI as a screen reader
does (the system's Python, whose GObject bindings reach libatspi), and its actions.

  atspi_nested.py tree PID             the application's accessible tree as JSON: role, name,
                                     states, actions and children of each node, and the
                                     toolkit's name and version at the root
  atspi_nested.py act PID ROLE NAME    does the first action of the first visible node with that
                                     role and name (its "click" for a button); status 1 if none

The session bus (DBUS_SESSION_BUS_ADDRESS) leads to the accessibility bus."""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

MAX_DEPTH = 60


def application(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def states(node):
    state_set = node.get_state_set()
    return sorted(Atspi.StateType(s).value_nick for s in state_set.get_states())


def actions(node):
    action = node.get_action_iface()
    return [action.get_action_name(i) for i in range(action.get_n_actions())] if action else []


def tree(node, depth=0):
    entry = {"role": node.get_role_name(), "name": node.get_name() or "", "states": states(node),
             "actions": actions(node), "children": []}
    if depth < MAX_DEPTH:
        for index in range(node.get_child_count()):
            child = node.get_child_at_index(index)
            if child is not None:
                entry["children"].append(tree(child, depth + 1))
    return entry


def find(node, role, name, depth=0):
    if node.get_role_name() == role and (node.get_name() or "") == name and "visible" in states(node):
        return node
    if depth < MAX_DEPTH:
        for index in range(node.get_child_count()):
            child = node.get_child_at_index(index)
            found = find(child, role, name, depth + 1) if child is not None else None
            if found:
                return found
    return None


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    app = application(pid)
    if app is None:
        print(json.dumps(None))
        return 1
    if command == "tree":
        print(json.dumps(dict(tree(app), toolkit=app.get_toolkit_name(), version=app.get_toolkit_version())))
        return 0
    node = find(app, sys.argv[3], sys.argv[4])
    action = node.get_action_iface() if node else None
    if not action or action.get_n_actions() == 0:
        return 1
    return 0 if action.do_action(0) else 1


if __name__ == "__main__":
    sys.exit(main())
