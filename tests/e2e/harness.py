"""Real-process test kit: the app under test with its own home folder, the stand-in service, and
the private displays of displays.py (X11, sway, weston) set to look for the main window."""
import json
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from http.server import ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIG = json.load(open(os.environ["ZODOZU_E2E_CONFIG"], encoding="utf-8"))
sys.path.insert(0, os.path.join(CONFIG["source_dir"], "tests", "standin"))
import service as standin  # noqa: E402
import displays  # noqa: E402
from displays import place_wayland_socket, wait_for  # noqa: E402,F401

APP = CONFIG["app"]
SHELL_WINDOW = CONFIG["shell_window"]  # the shell's window alone, without the app's policy
LAUNCHER = os.path.join(HERE, "helpers", "launcher.py")


def socket_path(runtime_folder=None):
    """Where the app listens with this private runtime folder ("--user-folder-in-tmp": in the
    user's own folder in /tmp), or at the shared name; the shell says."""
    folder = [runtime_folder] if runtime_folder is not None else []
    return subprocess.run([CONFIG["socket_path_tool"], CONFIG["identifier"], *folder], capture_output=True,
                          text=True, check=True).stdout.rstrip("\n")


# Where the app listens without a private runtime folder: in the user's own folder in /tmp, or at
# the shared name when someone else holds that folder (and where older versions always listen).
USER_TMP_SOCKET_PATH = socket_path("--user-folder-in-tmp")
SHARED_SOCKET_PATH = socket_path()
TITLE = "Zunivela — Zodozu de Controle"
SERVICE_PORT = int(CONFIG["service_origin"].rsplit(":", 1)[1])
ARTIFACTS = CONFIG["artifacts"]
BROWSER = os.path.join(HERE, "fake-browser")
BROWSER_SCHEMES = ("https", "http", "mailto", "tel")
# What would make xdg-open hand the URL to a desktop's own tool instead of reading the defaults.
DESKTOP_VARIABLES = ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                     "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "BROWSER")


class Display(displays.X11Display):
    title = TITLE


class WaylandDisplay(displays.SwayDisplay):
    title = TITLE

    def activation_token(self):
        """A token from the compositor, asked for as a desktop's launcher asks: from its own window,
        which has the focus, when the user presses Enter in it (helpers/launcher.py). The launcher
        stays open, as many do, until the display closes."""
        env = dict(self.env, XDG_RUNTIME_DIR=tempfile.mkdtemp(prefix="zodozu-launcher-"))
        os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
        place_wayland_socket(env)
        launcher = subprocess.Popen(["/usr/bin/python3", LAUNCHER, "lançador"], env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True)
        self.processes.append(launcher)
        if not wait_for(lambda: self.active_window_name() == "lançador", 10):
            raise RuntimeError("the launcher did not take the focus")
        self.keys("-k", "Return")
        ready, _, _ = select.select([launcher.stdout], [], [], 10)
        token = launcher.stdout.readline().strip() if ready else ""
        if not token:
            raise RuntimeError("the compositor gave the launcher no token")
        return token


class WestonDisplay(displays.WestonDisplay):
    title = TITLE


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


def session_env(display, home):
    """A user's session on `display` (None: no display) with `home` as the home folder."""
    env = dict(display.env if display else os.environ)
    if display is None:
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_RUNTIME_DIR=os.path.join(home, "run"))
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    place_wayland_socket(env)
    return env


class App:
    """One run of the application with a private home, so website data stays within the test."""

    def __init__(self, display, home, args=(), extra_env=None, wrapper=(), program=APP):
        env = session_env(display, home)
        register_browser(env)
        # The texts as written (English menus, Portuguese notices) unless a test asks for a language.
        env["LANG"] = "C.UTF-8"
        for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
            env.pop(name, None)
        for name, value in (extra_env or {}).items():  # None: the variable is not set
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        # A session bus of the run's own with the machine's services, as a desktop session has,
        # unless the test gives one (or none: "disabled:").
        self.bus = None
        if "DBUS_SESSION_BUS_ADDRESS" not in (extra_env or {}):
            self.bus = SessionBus(env, tempfile.mkdtemp(prefix="session-", dir=home), services=None)
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        self.stderr_path = os.path.join(home, f"stderr-{time.monotonic_ns()}.txt")
        with open(self.stderr_path, "w") as stderr:
            # GLib writes its debug and info messages to standard output.
            self.process = subprocess.Popen([*wrapper, program, *args], env=env, stdin=subprocess.DEVNULL,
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
        if self.bus:
            self.bus.close()
            self.bus = None


class LoopbackServer:
    """An HTTP server of the test's own on a free loopback port, answering each request in a thread."""

    def __init__(self, handler):
        self.http = ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.http.daemon_threads = True
        self.origin = f"http://127.0.0.1:{self.http.server_address[1]}"
        threading.Thread(target=self.http.serve_forever, daemon=True).start()

    def stop(self):
        self.http.shutdown()
        self.http.server_close()


def web_processes(pid):
    """The WebKit web processes under the process `pid` (through WebKit's sandbox launcher)."""
    parents, commands = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                commands[int(entry)] = cmdline.read().split(b"\0")[0]
        except (OSError, IndexError, ValueError):
            continue
    mine, grown = {pid}, True
    while grown:
        children = {child for child, parent in parents.items() if parent in mine} - mine
        mine |= children
        grown = bool(children)
    return [p for p in mine if os.path.basename(commands.get(p, b"")) == b"WebKitWebProcess"]


def unavailable(test, reason):
    """Skips `test` where this machine cannot check it; under CI (CI=true), whose machine is set up
    for every check, fails it instead, so that no check silently stops running there."""
    if os.environ.get("CI") == "true":
        test.fail(reason + ": every check must run under CI")
    test.skipTest(reason)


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
        os.makedirs(os.path.join(self.home, "run"), mode=0o700)
        self.socket_path = socket_path(os.path.join(self.home, "run"))
        self.display = self.display_kind(self.display_size)
        self.addCleanup(self.display.close)
        self.service = standin.Service(SERVICE_PORT).start()
        self.addCleanup(self.service.stop)
        self.remove_socket()
        self.addCleanup(self.remove_socket)
        self.opener_log = os.path.join(self.home, "opened.txt")
        self.private_bus = None  # the app's, once a test starts one

    def remove_socket(self):
        for path in (self.socket_path, USER_TMP_SOCKET_PATH, SHARED_SOCKET_PATH):
            try:
                os.unlink(path)
            except FileNotFoundError:
                pass

    def hand_over(self, message: bytes):
        hand_over(self.socket_path, message)

    def start_session_bus(self, services=("org.a11y.Bus",)):
        """A session bus for the app's later launches, in the session the app runs in, that starts
        the named services of the machine's (by default the accessibility bus, which every desktop
        session has, and no others: which portals or daemons a machine has installed is no concern
        of the app's). It stops with the test, and what it started with it."""
        self.private_bus = SessionBus(session_env(self.display, self.home), self.home, services)
        self.addCleanup(self.private_bus.close)
        return self.private_bus

    def session_bus(self, services=("org.a11y.Bus",)):
        """start_session_bus's address, for a launch's DBUS_SESSION_BUS_ADDRESS."""
        return self.start_session_bus(services).address

    def launch(self, *args, display=True, extra_env=None, wrapper=(), program=APP):
        """`wrapper`: a command the app runs under (for example strace), its arguments first;
        `program`: another program on the shell in place of the app."""
        env = {"ZODOZU_TEST_OPENER_LOG": self.opener_log}
        if self.private_bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.private_bus.address
        env.update(extra_env or {})
        app = App(self.display if display else None, self.home, args, env, wrapper, program)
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

    def notice(self, window, page_height=800):
        """The window's notice over the page, as (left, right, y) on screen, or None: the dark box
        the shell draws at the top middle of the page, found on the row through its middle."""
        x, y, width, height = self.display.geometry(window)
        row_y = y + height - page_height + 16 + 24
        shot = self.display.screenshot(os.path.join(self.home, "notice.png"))
        row = subprocess.run(["convert", shot, "-crop", f"{width}x1+{x}+{row_y}", "-depth", "8", "rgb:-"],
                             capture_output=True, timeout=30).stdout
        dark = [i for i in range(len(row) // 3) if max(row[3 * i:3 * i + 3]) < 80]
        if len(dark) < 100:
            return None
        return x + dark[0], x + dark[-1], row_y

    def click_notice_action(self, window, closable=False):
        """Clicks the notice's action button, at its right end (left of the close button, if any)."""
        left, right, row_y = self.notice(window)
        self.display.run("xdotool", "mousemove", "--sync", str(right - (90 if closable else 50)), str(row_y),
                         "click", "1")

    def assert_panel_shown(self, window, panel, name):
        """The window shows the panel still: its orange header where the page begins."""
        x, y, width, height = self.display.geometry(window)
        shot = self.display.screenshot(os.path.join(ARTIFACTS, f"still-on-panel-{name}.png"))
        header = self.display.pixel(shot, x + width - panel["width"] + 100, y + height - panel["height"] + 10)
        self.assertEqual(header, (0xE8, 0x5D, 0x26), f"{name}: the window left the panel")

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


class SessionBus:
    """A private D-Bus session bus, as a desktop session has, whose services start on demand: only
    the named ones (by default the accessibility bus, which GTK needs to reach assistive technology,
    and nothing else: no portals, so what the app asks of a desktop answers at once), or with None
    the machine's every service. `env` is the session's (the display's: the accessibility bus
    announces itself on X11); `folder` holds the bus's configuration and the sockets of the buses it
    starts (by default they would go to the shared ~/.cache). Everything it started stops on close."""

    CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><servicedir>{services}</servicedir>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>"""

    def __init__(self, env, folder, services=("org.a11y.Bus",)):
        runtime = os.path.join(folder, "bus-run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = dict(env, XDG_RUNTIME_DIR=runtime, HOME=folder)
        command = ["dbus-daemon", "--session", "--nofork", "--print-address=1"]
        if services is not None:
            folder_of_services = os.path.join(folder, "services")
            os.makedirs(folder_of_services, exist_ok=True)
            for name in services:
                shutil.copy(f"/usr/share/dbus-1/services/{name}.service", folder_of_services)
            config = os.path.join(folder, "session.conf")
            with open(config, "w", encoding="utf-8") as f:
                f.write(self.CONFIG.format(services=folder_of_services))
            command = ["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
        self.address = self.process.stdout.readline().strip()
        self.process.stdout.close()
        if not self.address:
            self.process.wait(10)
            raise RuntimeError("dbus-daemon did not start")
        self.env = dict(env, DBUS_SESSION_BUS_ADDRESS=self.address)

    def run(self, *command):
        """Runs `command` in the bus's session; its output."""
        return subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30, check=True).stdout

    def started(self):
        """The processes the bus started: they leave its process group, but keep its address."""
        marks = {f"DBUS_STARTER_ADDRESS={self.address}".encode(), f"DBUS_SESSION_BUS_ADDRESS={self.address}".encode()}
        found = []
        for entry in os.listdir("/proc"):
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if marks & set(f.read().split(b"\0")) and int(entry) != os.getpid():
                        found.append(int(entry))
            except (OSError, ValueError):
                continue
        return found

    def close(self):
        """Stops the bus and what it started: every process that has this bus as its session's."""
        for pid in self.started():
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        self.process.terminate()
        self.process.wait(10)
        wait_for(lambda: not self.started(), 5)


def accessible_tree(env, application, *action):
    """What AT-SPI shows of `application` (its objects as dicts of role, name, states and depth),
    optionally after an action ("do" or "focus", a role and a name) on one of them."""
    done = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "helpers", "atspi_tree.py"), application, *action],
                          env=env, capture_output=True, text=True, timeout=60)
    try:
        return json.loads(done.stdout)
    except json.JSONDecodeError:
        raise AssertionError(f"the accessibility tree could not be read: {done.stderr}") from None
