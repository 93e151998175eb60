"""What the end-to-end tests of a page's requests share: the window's notice button, and private
D-Bus buses with the desktop's services on them."""
import os
import subprocess

from harness import SessionBus


def click_notice_button(test, window):
    """Clicks the notice's action button, found on the row through the notice's middle by its
    lighter shade of the notice's dark (the close button beside it has none)."""
    left, right, row_y = test.notice(window)
    shot = test.display.screenshot(os.path.join(test.home, "button.png"))
    row = subprocess.run(["convert", shot, "-crop", f"{right - left}x1+{left}+{row_y}", "-depth", "8", "rgb:-"],
                         capture_output=True, timeout=30).stdout
    shade = [55 <= min(row[3 * i:3 * i + 3]) and max(row[3 * i:3 * i + 3]) < 110 for i in range(len(row) // 3)]
    runs, start = [], None
    for i, inside in enumerate(shade + [False]):
        if inside and start is None:
            start = i
        elif not inside and start is not None:
            if i - start >= 6:
                runs.append((start, i))
            start = None
    test.assertTrue(runs, "the notice has no button")
    x = left + (runs[0][0] + runs[-1][1]) // 2
    test.display.run("xdotool", "mousemove", "--sync", str(x), str(row_y), "click", "1")


class PrivateBus:
    """A D-Bus daemon of the test's own with no services of the machine's, standing for the session
    or the system bus."""

    def __init__(self, test, name):
        self.bus = SessionBus(os.environ, os.path.join(test.home, f"{name}-bus"), services=())
        self.address = self.bus.address
        test.addCleanup(self.bus.close)


def has_owner(bus, name):
    asked = subprocess.run(["dbus-send", f"--bus={bus.address}", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                           capture_output=True, text=True)
    return "true" in asked.stdout


def start(test, command, env):
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop():
        process.terminate()
        process.wait(10)
    test.addCleanup(stop)
    return process
