"""Real-process test kit: a private X display with a window manager, the app under test with
its own home folder, the stand-in service, and X queries about windows and focus."""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIG = json.load(open(os.environ["ZODOZU_E2E_CONFIG"], encoding="utf-8"))
sys.path.insert(0, os.path.join(CONFIG["source_dir"], "tests", "standin"))
import service as standin  # noqa: E402

APP = CONFIG["app"]
SOCKET_NAME = CONFIG["identifier"].replace(".", "_").replace("-", "_") + "_si.sock"
# Where the app listens without a private runtime folder, and where older versions always listen.
SHARED_SOCKET_PATH = "/tmp/" + SOCKET_NAME
TITLE = "Zunivela — Zodozu de Controle"
SERVICE_PORT = int(CONFIG["service_origin"].rsplit(":", 1)[1])
ARTIFACTS = CONFIG["artifacts"]
BROWSER = os.path.join(HERE, "fake-browser")
BROWSER_SCHEMES = ("https", "http", "mailto", "tel")
# What would make xdg-open hand the URL to a desktop's own tool instead of reading the defaults.
DESKTOP_VARIABLES = ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                     "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "BROWSER")


def wait_for(predicate, timeout=15.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


class Display:
    """Xvfb plus openbox, which gives focus, stacking and minimise their usual meaning."""

    def __init__(self, size="1920x1080"):
        for number in range(90, 300):
            if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
                break
        self.name = f":{number}"
        self.xvfb = subprocess.Popen(["Xvfb", self.name, "-screen", "0", f"{size}x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{number}"), 10):
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def close(self):
        for process in (self.wm, self.xvfb):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()

    def run(self, *command, check=False):
        done = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30)
        if check and done.returncode != 0:
            raise RuntimeError(f"{command}: {done.stderr}")
        return done.stdout.strip()

    def find_window(self, name=TITLE):
        out = self.run("xdotool", "search", "--onlyvisible", "--name", name)
        return out.splitlines()[0] if out else None

    def active_window_name(self):
        return self.run("xdotool", "getactivewindow", "getwindowname")

    def frame_geometry(self, window):
        """Position and size of the window manager's frame around the window, in root coordinates."""
        x, y, width, height = self.geometry(window)
        extents = self.run("xprop", "-id", window, "_NET_FRAME_EXTENTS")
        left, right, top, bottom = (int(v) for v in extents.split("=", 1)[1].split(","))
        return x - left, y - top, width + left + right, height + top + bottom

    def geometry(self, window):
        """Position and size of the client area in root coordinates."""
        info = self.run("xwininfo", "-id", window)
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def minimise(self, window):
        """Asks the window manager to minimise, again if a busy machine lost the first request or a
        slow start's own activation request, arriving late, restored the window."""
        for _ in range(10):
            self.run("xdotool", "windowminimize", window)
            if wait_for(lambda: self.is_minimised(window), 3):
                time.sleep(0.5)
                if self.is_minimised(window):
                    return True
        return False

    def is_minimised(self, window):
        return "_NET_WM_STATE_HIDDEN" in self.run("xprop", "-id", window, "_NET_WM_STATE")

    def screenshot(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        self.run("import", "-window", "root", path, check=True)
        return path

    def pixel(self, path, x, y):
        out = subprocess.run(["convert", path, "-crop", f"1x1+{x}+{y}", "-depth", "8", "rgb:-"],
                             capture_output=True, timeout=30).stdout
        return tuple(out[:3])

    def other_window(self, text="outra janela"):
        """A window of another program, which takes the focus from ours."""
        process = subprocess.Popen(["xmessage", "-center", text], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self.find_window("xmessage"), 10)
        return process


def place_wayland_socket(env):
    """GTK and WebKit's sandboxed processes look for the compositor inside XDG_RUNTIME_DIR: an
    absolute WAYLAND_DISPLAY is linked in there under its own name."""
    if not os.path.isabs(env.get("WAYLAND_DISPLAY", "")):
        return
    name = os.path.basename(env["WAYLAND_DISPLAY"])
    if not os.path.exists(os.path.join(env["XDG_RUNTIME_DIR"], name)):
        os.link(env["WAYLAND_DISPLAY"], os.path.join(env["XDG_RUNTIME_DIR"], name))
    env["WAYLAND_DISPLAY"] = name


def register_browser(env):
    """Makes the stand-in browser the default handler of web, mail and phone links in the private
    home, as a desktop's settings would; the app's real xdg-open finds it there."""
    applications = os.path.join(env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)
    mime_types = ";".join(f"x-scheme-handler/{scheme}" for scheme in BROWSER_SCHEMES)
    with open(os.path.join(applications, "zodozu-test-browser.desktop"), "w", encoding="utf-8") as entry:
        entry.write("[Desktop Entry]\nType=Application\nName=Navegador de teste\n"
                    f"Exec={BROWSER} %u\nMimeType={mime_types};\n")
    with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w", encoding="utf-8") as defaults:
        defaults.write("[Default Applications]\n")
        for scheme in BROWSER_SCHEMES:
            defaults.write(f"x-scheme-handler/{scheme}=zodozu-test-browser.desktop\n")
    for name in DESKTOP_VARIABLES:
        env.pop(name, None)


class WaylandDisplay:
    """A headless sway: a real Wayland compositor with a seat, so keys typed with wtype reach the
    focused window. Windows float at the size they ask for, as on a stacking desktop. sway will not
    run as root, so under root it runs as nobody (root may still use its sockets)."""

    def __init__(self, size="1920x1080"):
        self.runtime = tempfile.mkdtemp(prefix="zodozu-wayland-")
        config = os.path.join(self.runtime, "sway.conf")
        with open(config, "w", encoding="utf-8") as out:
            out.write(f"output HEADLESS-1 resolution {size}\nxwayland disable\n"
                      "focus_on_window_activation focus\nfor_window [app_id=\".*\"] floating enable\n")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(XDG_RUNTIME_DIR=self.runtime, HOME=self.runtime, WLR_BACKENDS="headless",
                   WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        command = ["sway", "-c", config]
        if os.geteuid() == 0:
            os.chown(self.runtime, 65534, 65534)
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", *command]
        self.compositor = subprocess.Popen(command, env=env, cwd="/", stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
        sockets = wait_for(lambda: [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc")]
                           and [n for n in os.listdir(self.runtime) if n.startswith("wayland-")
                                and not n.endswith(".lock")], 10)
        if not sockets:
            raise RuntimeError("sway did not start")
        ipc = next(n for n in os.listdir(self.runtime) if n.startswith("sway-ipc"))
        # An absolute WAYLAND_DISPLAY: the app has its own XDG_RUNTIME_DIR, where App links the socket.
        self.env = dict(env, WAYLAND_DISPLAY=os.path.join(self.runtime, sockets[0]), GDK_BACKEND="wayland",
                        SWAYSOCK=os.path.join(self.runtime, ipc))
        for name in ("WLR_BACKENDS", "WLR_LIBINPUT_NO_DEVICES", "WLR_RENDERER", "XDG_RUNTIME_DIR", "HOME"):
            self.env.pop(name)

    def close(self):
        self.compositor.terminate()
        try:
            self.compositor.wait(5)
        except subprocess.TimeoutExpired:
            self.compositor.kill()
        shutil.rmtree(self.runtime, True)

    def run(self, *command, check=False):
        done = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30)
        if check and done.returncode != 0:
            raise RuntimeError(f"{command}: {done.stderr}")
        return done.stdout.strip()

    def windows(self):
        """The compositor's views: name, whether it has the focus, and its content's size."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("name"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(self.run("swaymsg", "-r", "-t", "get_tree") or "{}"))
        return found

    def find_window(self, name=TITLE):
        return next((w["id"] for w in self.windows() if w["name"] == name), None)

    def active_window_name(self):
        return next((w["name"] for w in self.windows() if w.get("focused")), "")

    def activation_token(self):
        """A token from the compositor, as a launcher gets one for the program it starts."""
        return self.run(CONFIG["activation_token"], check=True)

    def other_window(self, text="outra janela"):
        """A GTK window of another program, which takes the focus from ours."""
        script = ("import gi; gi.require_version('Gtk', '4.0'); from gi.repository import Gtk; "
                  "app = Gtk.Application(); "
                  f"app.connect('activate', lambda a: Gtk.ApplicationWindow(application=a, title={text!r}).present()); "
                  "app.run()")
        env = dict(self.env, XDG_RUNTIME_DIR=tempfile.mkdtemp(prefix="zodozu-other-"))
        os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
        place_wayland_socket(env)
        process = subprocess.Popen(["/usr/bin/python3", "-c", script], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self.active_window_name() == text, 10)
        return process

    def keys(self, *arguments):
        """Types with a virtual keyboard that exists only while wtype runs: it waits a moment first,
        so the window has taken the new keyboard before the first key comes."""
        self.run("wtype", "-s", "500", *arguments, check=True)


class WestonDisplay:
    """A headless weston, where GTK draws its own title bar (sway offers server-side decorations,
    which GTK takes). It has no seat and no way to list windows: only what the page reports."""

    def __init__(self, size="1920x1080"):
        self.runtime = tempfile.mkdtemp(prefix="zodozu-weston-")
        os.chmod(self.runtime, 0o700)
        width, height = size.split("x")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.compositor = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--socket=wayland-weston", f"--width={width}",
             f"--height={height}", "--idle-time=0"],
            env=dict(env, XDG_RUNTIME_DIR=self.runtime), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket_path = os.path.join(self.runtime, "wayland-weston")
        if not wait_for(lambda: os.path.exists(socket_path), 10):
            raise RuntimeError("weston did not start")
        self.env = dict(env, WAYLAND_DISPLAY=socket_path, GDK_BACKEND="wayland")

    def close(self):
        self.compositor.terminate()
        try:
            self.compositor.wait(5)
        except subprocess.TimeoutExpired:
            self.compositor.kill()
        shutil.rmtree(self.runtime, True)


class App:
    """One run of the application with a private home, so website data stays within the test."""

    def __init__(self, display, home, args=(), extra_env=None):
        env = dict(display.env if display else os.environ)
        if display is None:
            env.pop("DISPLAY", None)
            env.pop("WAYLAND_DISPLAY", None)
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_RUNTIME_DIR=os.path.join(home, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        place_wayland_socket(env)
        register_browser(env)
        for name, value in (extra_env or {}).items():  # None: the variable is not set
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        self.stderr_path = os.path.join(home, f"stderr-{time.monotonic_ns()}.txt")
        with open(self.stderr_path, "w") as stderr:
            # GLib writes its debug and info messages to standard output.
            self.process = subprocess.Popen([APP, *args], env=env, stdin=subprocess.DEVNULL,
                                            stdout=stderr, stderr=stderr)

    def wait(self, timeout=20):
        return self.process.wait(timeout)

    def stderr(self):
        """Both output streams, as written."""
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def hand_over(path, message: bytes):
    """Writes a raw hand-over message to the socket at `path` as a second instance would."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
        client.connect(path)
        client.sendall(message)


class AppTestCase(unittest.TestCase):
    """Each test gets a display, a home folder, the stand-in service and clean socket paths. The app
    listens in its private runtime folder (`socket_path`), which every launch of the test shares."""
    display_size = "1920x1080"
    display_kind = Display

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="zodozu-e2e-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.socket_path = os.path.join(self.home, "run", SOCKET_NAME)
        os.makedirs(os.path.dirname(self.socket_path), mode=0o700)
        self.display = self.display_kind(self.display_size)
        self.addCleanup(self.display.close)
        self.service = standin.Service(SERVICE_PORT).start()
        self.addCleanup(self.service.stop)
        self.remove_socket()
        self.addCleanup(self.remove_socket)
        self.opener_log = os.path.join(self.home, "opened.txt")

    def remove_socket(self):
        for path in (self.socket_path, SHARED_SOCKET_PATH):
            try:
                os.unlink(path)
            except FileNotFoundError:
                pass

    def hand_over(self, message: bytes):
        hand_over(self.socket_path, message)

    def launch(self, *args, display=True, extra_env=None):
        env = {"ZODOZU_TEST_OPENER_LOG": self.opener_log}
        env.update(extra_env or {})
        app = App(self.display if display else None, self.home, args, env)
        self.addCleanup(app.stop)
        return app

    def launch_and_wait_for_window(self, *args, **kwargs):
        app = self.launch(*args, **kwargs)
        window = wait_for(self.display.find_window, 20)
        self.assertTrue(window, "the main window did not appear; stderr:\n" + app.stderr())
        wait_for(lambda: self.display.active_window_name() == TITLE, 10)
        return app, window

    def click_in_page(self, window, report, rect):
        """Clicks the middle of a page rectangle, whatever stands above the web view in the window."""
        x, y, width, height = self.display.geometry(window)
        top = y + height - report["height"]
        left = x + width - report["width"]
        self.display.run("xdotool", "mousemove", "--sync", str(int(left + rect["x"] + rect["width"] / 2)),
                         str(int(top + rect["y"] + rect["height"] / 2)), "click", "1")

    def start_sign_in(self, window, panel):
        """Clicks the panel's sign-in link, as the user does, and waits until the browser has it."""
        before = len(self.opened_urls())
        self.click_in_page(window, panel, panel["link"])
        if not wait_for(lambda: len(self.opened_urls()) > before, 10):
            raise AssertionError("the sign-in start did not reach the browser")
        return self.opened_urls()[-1]

    def opened_urls(self):
        try:
            with open(self.opener_log, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []
