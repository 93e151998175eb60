#!/usr/bin/python3
"""What a screen reader finds of a running program, through AT-SPI (Debian's python3-gi and
gir1.2-atspi-2.0, hence the system's Python).

  atspi.py tree PID            the program's accessible tree as JSON: role, name, children
  atspi.py press PID ROLE NAME does the first action of the first node with that role and name
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def node(accessible):
    return {
        "role": accessible.get_role_name(),
        "name": accessible.get_name(),
        "children": [node(accessible.get_child_at_index(i)) for i in range(accessible.get_child_count())],
    }


def find(accessible, role, name):
    if accessible.get_role_name() == role and accessible.get_name() == name:
        return accessible
    for i in range(accessible.get_child_count()):
        found = find(accessible.get_child_at_index(i), role, name)
        if found:
            return found
    return None


def main(command, pid, *rest):
    app = application(int(pid))
    if app is None:
        print("null")
        return 0
    if command == "tree":
        print(json.dumps(node(app)))
        return 0
    target = find(app, *rest)
    if target is None or target.get_n_actions() == 0:
        return 1
    return 0 if target.do_action(0) else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
