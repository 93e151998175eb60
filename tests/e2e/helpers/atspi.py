#!/usr/bin/python3
"""What a screen reader finds of a running program, through AT-SPI (Debian's python3-gi and
gir1.2-atspi-2.0, hence the system's Python).

  atspi.py PID    the program's accessible tree as JSON (role, name, children), or null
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


if __name__ == "__main__":
    found = application(int(sys.argv[1]))
    print(json.dumps(node(found)) if found is not None else "null")
