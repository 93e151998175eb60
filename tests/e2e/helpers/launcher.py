"""A launcher's part on Wayland, as a desktop's launcher plays it: a window of its own which, when
the user presses Enter in it, asks the compositor for an activation token for the program it is
about to start (through GTK's launch context: from its focused window and the key press, which
compositors such as sway 1.8 and later require before a token may bring a window forward), and
prints the token. Run with the system's Python (GTK's bindings).

  launcher.py TITLE"""
import sys

import gi

gi.require_version("Gdk", "4.0")
gi.require_version("Gtk", "4.0")
from gi.repository import Gdk, Gio, Gtk  # noqa: E402


def on_key(controller, keyval, keycode, state, window):
    if keyval != Gdk.KEY_Return:
        return False
    context = window.get_display().get_app_launch_context()
    program = Gio.AppInfo.create_from_commandline("true", "launched",
                                                  Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION)
    print(context.get_startup_notify_id(program, []) or "", flush=True)
    return True


def on_activate(app):
    window = Gtk.ApplicationWindow(application=app, title=sys.argv[1])
    keys = Gtk.EventControllerKey()
    keys.connect("key-pressed", on_key, window)
    window.add_controller(keys)
    window.present()


app = Gtk.Application(flags=Gio.ApplicationFlags.NON_UNIQUE)
app.connect("activate", on_activate)
app.run([])
