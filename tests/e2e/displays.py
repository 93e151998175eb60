"""Private displays for the end-to-end tests and the benchmark: Xvfb with openbox, a headless sway
and a headless weston, and what each display server itself reports about windows and screens.

Window reads share one shape on every display, so a suite can compare the app's answers with any
of them: rectangles are (x, y, width, height) in physical pixels, x and y None where the display
keeps positions to itself; states hold only what the display knows."""
import json
import os
import shutil
import subprocess
import tempfile
import time


def wait_for(predicate, timeout=15.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


def stop(process, patience=5):
    process.terminate()
    try:
        process.wait(patience)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class PrivateDisplay:
    """A display of our own: `env` reaches it; its processes stop on close, the last started first."""
    title = None  # the window find_window looks for when not told

    def __init__(self):
        self.processes = []

    def start(self, command, env, **options):
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   **options)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            stop(process)

    def run(self, *command, check=False):
        done = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30)
        if check and done.returncode != 0:
            raise RuntimeError(f"{command}: {done.stderr}")
        return done.stdout.strip()


class X11Display(PrivateDisplay):
    """Xvfb plus openbox, which gives focus, stacking and minimise their usual meaning."""

    def __init__(self, size="1920x1080"):
        super().__init__()
        for number in range(90, 300):
            if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
                break
        self.name = f":{number}"
        self.size = size
        self.start(["Xvfb", self.name, "-screen", "0", f"{size}x24", "-nolisten", "tcp"], dict(os.environ))
        if not wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{number}"), 10):
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.start(["openbox"], self.env)
        time.sleep(0.5)

    def pids(self):
        return {process.pid for process in self.processes}

    def find_window(self, name=None):
        out = self.run("xdotool", "search", "--onlyvisible", "--name", name or self.title)
        return out.splitlines()[0] if out else None

    def active_window_name(self):
        return self.run("xdotool", "getactivewindow", "getwindowname")

    def frame_extents(self, window):
        """Left, right, top and bottom of the window manager's frame, as it announces them."""
        extents = self.run("xprop", "-id", window, "_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in extents.split("=", 1)[1].split(","))

    def frame_geometry(self, window):
        """Position and size of the window manager's frame around the window, in root coordinates."""
        x, y, width, height = self.geometry(window)
        left, right, top, bottom = self.frame_extents(window)
        return x - left, y - top, width + left + right, height + top + bottom

    def geometry(self, window):
        """Position and size of the client area in root coordinates."""
        values = self.window_info(window)
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def window_info(self, window):
        values = {}
        for line in self.run("xwininfo", "-id", window).splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return values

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

    # What X11 and the window manager report, in the shape every display shares.

    def client_rect(self, window):
        return self.geometry(window)

    def frame_rect(self, window):
        return self.frame_geometry(window)

    def window_states(self, window):
        """_NET_WM_STATE as the window manager set it, the input focus, and whether the size hints
        leave the window any room to be resized."""
        wm_state = self.run("xprop", "-id", window, "_NET_WM_STATE")
        hints = self.run("xprop", "-id", window, "WM_NORMAL_HINTS")
        minimum = [line for line in hints.splitlines() if "minimum size" in line]
        maximum = [line for line in hints.splitlines() if "maximum size" in line]
        fixed = bool(maximum) and minimum[0].split(":")[1] == maximum[0].split(":")[1]
        return {
            "maximised": "_NET_WM_STATE_MAXIMIZED_VERT" in wm_state and "_NET_WM_STATE_MAXIMIZED_HORZ" in wm_state,
            "minimised": "_NET_WM_STATE_HIDDEN" in wm_state,
            "full_screen": "_NET_WM_STATE_FULLSCREEN" in wm_state,
            "focused": self.run("xdotool", "getactivewindow") == window,
            "visible": self.window_info(window).get("Map State") == "IsViewable",
            "resizable": not fixed,
        }

    def monitors(self):
        """RandR's monitors: name, physical rectangle and whether it is the primary one."""
        found = []
        for line in self.run("xrandr", "--query").splitlines():
            words = line.split()
            if len(words) > 2 and words[1] == "connected":
                primary = words[2] == "primary"
                geometry = words[3 if primary else 2]
                size, x, y = geometry.split("+")
                width, height = size.split("x")
                found.append({"name": words[0], "rect": (int(x), int(y), int(width), int(height)),
                              "scale": None, "primary": primary})
        return found

    def position(self, window):
        """Where the window manager has put the window's frame."""
        return self.frame_geometry(window)[:2]

    def place_pointer(self, x, y):
        """Moves the pointer and says where X11 has it now; every client may ask X11 that."""
        self.run("xdotool", "mousemove", "--sync", str(x), str(y), check=True)
        where = dict(pair.split(":") for pair in self.run("xdotool", "getmouselocation").split()[:2])
        return int(where["x"]), int(where["y"])

    def move(self, window, x, y):
        self.run("xdotool", "windowmove", "--sync", window, str(x), str(y), check=True)

    def resize(self, window, width, height):
        self.run("xdotool", "windowsize", "--sync", window, str(width), str(height), check=True)

    def set_full_screen(self, window, on):
        self.run("wmctrl", "-i", "-r", window, "-b", ("add" if on else "remove") + ",fullscreen", check=True)

    def activate(self, window):
        self.run("xdotool", "windowactivate", window)


class Compositor(PrivateDisplay):
    """A headless Wayland compositor in a private runtime folder, removed on close."""

    def __init__(self, prefix):
        super().__init__()
        self.runtime = tempfile.mkdtemp(prefix=prefix)
        # The compositor's own session: no display of ours or the caller's leaks in.
        self.session_env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}

    def close(self):
        super().close()
        shutil.rmtree(self.runtime, True)


class SwayDisplay(Compositor):
    """A headless sway: a real Wayland compositor with a seat, so keys typed with wtype reach the
    focused window. Windows float at the size they ask for, as on a stacking desktop. sway will not
    run as root, so under root it runs as nobody (root may still use its sockets)."""

    def __init__(self, size="1920x1080", scale=1):
        super().__init__("zodozu-wayland-")
        config = os.path.join(self.runtime, "sway.conf")
        with open(config, "w", encoding="utf-8") as out:
            out.write(f"output HEADLESS-1 resolution {size} scale {scale}\nxwayland disable\n"
                      "focus_on_window_activation focus\nfor_window [app_id=\".*\"] floating enable\n")
        env = dict(self.session_env, XDG_RUNTIME_DIR=self.runtime, HOME=self.runtime, WLR_BACKENDS="headless",
                   WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        command = ["sway", "-c", config]
        if os.geteuid() == 0:
            os.chown(self.runtime, 65534, 65534)
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", *command]
        self.start(command, env, cwd="/")
        sockets = wait_for(lambda: [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc")]
                           and [n for n in os.listdir(self.runtime) if n.startswith("wayland-")
                                and not n.endswith(".lock")], 10)
        if not sockets:
            self.close()
            raise RuntimeError("sway did not start")
        ipc = next(n for n in os.listdir(self.runtime) if n.startswith("sway-ipc"))
        # An absolute WAYLAND_DISPLAY: the app has its own XDG_RUNTIME_DIR, where App links the socket.
        self.env = dict(self.session_env, WAYLAND_DISPLAY=os.path.join(self.runtime, sockets[0]),
                        GDK_BACKEND="wayland", SWAYSOCK=os.path.join(self.runtime, ipc))
        for name in ("XDG_RUNTIME_DIR", "HOME"):
            self.env.pop(name, None)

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

    def find_window(self, name=None):
        return next((w["id"] for w in self.windows() if w["name"] == (name or self.title)), None)

    def active_window_name(self):
        return next((w["name"] for w in self.windows() if w.get("focused")), "")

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

    # What sway reports, in the shape every display shares. sway counts in logical pixels; a
    # client learns no positions on Wayland, so x and y stay None.

    def window(self, window):
        return next(w for w in self.windows() if w["id"] == window)

    def output_scale(self):
        outputs = json.loads(self.run("swaymsg", "-r", "-t", "get_outputs"))
        return next((o["scale"] for o in outputs if o["active"]), 1)

    def client_rect(self, window):
        node = self.window(window)
        scale = self.output_scale()
        return None, None, round(node["window_rect"]["width"] * scale), round(node["window_rect"]["height"] * scale)

    def frame_rect(self, window):
        """The view with the border and title bar sway draws around it."""
        node = self.window(window)
        scale = self.output_scale()
        height = node["rect"]["height"] + node["deco_rect"]["height"]  # the title bar sits above rect
        return None, None, round(node["rect"]["width"] * scale), round(height * scale)

    def window_states(self, window):
        node = self.window(window)
        return {"full_screen": node.get("fullscreen_mode", 0) != 0, "focused": bool(node.get("focused")),
                "visible": bool(node.get("visible"))}

    def monitors(self):
        return [{"name": o["name"], "scale": o["scale"], "primary": None,
                 "rect": tuple(round(o["rect"][k] * o["scale"]) for k in ("x", "y", "width", "height"))}
                for o in json.loads(self.run("swaymsg", "-r", "-t", "get_outputs")) if o["active"]]

    def position(self, window):
        """Where sway has put the view (logical pixels); it tells no client."""
        rect = self.window(window)["rect"]
        return rect["x"], rect["y"]

    def move(self, window, x, y):
        self.run("swaymsg", f"[con_id={window}]", "move", "position", str(x), str(y), check=True)

    def hide(self, window):
        """sway has no minimise: its scratchpad takes a window off the screen."""
        self.run("swaymsg", f"[con_id={window}]", "move", "scratchpad", check=True)

    def show(self, window):
        self.run("swaymsg", f"[con_id={window}]", "scratchpad", "show", check=True)

    def place_pointer(self, x, y):
        """None: a Wayland client learns where the pointer is only over its own surfaces."""
        return None

    def resize(self, window, width, height):
        """Asks for a content size in physical pixels; sway sizes the view with its border and title."""
        scale = self.output_scale()
        node = self.window(window)
        border_width = node["rect"]["width"] - node["window_rect"]["width"]
        border_height = node["rect"]["height"] + node["deco_rect"]["height"] - node["window_rect"]["height"]
        self.run("swaymsg", f"[con_id={window}]", "resize", "set", "width",
                 f"{round(width / scale) + border_width} px", "height", f"{round(height / scale) + border_height} px",
                 check=True)

    def set_full_screen(self, window, on):
        self.run("swaymsg", f"[con_id={window}]", "fullscreen", "enable" if on else "disable", check=True)

    def activate(self, window):
        self.run("swaymsg", f"[con_id={window}]", "focus", check=True)


class WestonDisplay(Compositor):
    """A headless weston, where GTK draws its own title bar (sway offers server-side decorations,
    which GTK takes). It has no seat and no way to list windows: only what the page reports."""

    def __init__(self, size="1920x1080"):
        super().__init__("zodozu-weston-")
        os.chmod(self.runtime, 0o700)
        width, height = size.split("x")
        self.start(["weston", "--backend=headless-backend.so", "--socket=wayland-weston", f"--width={width}",
                    f"--height={height}", "--idle-time=0"], dict(self.session_env, XDG_RUNTIME_DIR=self.runtime))
        socket_path = os.path.join(self.runtime, "wayland-weston")
        if not wait_for(lambda: os.path.exists(socket_path), 10):
            self.close()
            raise RuntimeError("weston did not start")
        self.env = dict(self.session_env, WAYLAND_DISPLAY=socket_path, GDK_BACKEND="wayland")


def place_wayland_socket(env):
    """GTK and WebKit's sandboxed processes look for the compositor inside XDG_RUNTIME_DIR: an
    absolute WAYLAND_DISPLAY is linked in there under its own name."""
    if not os.path.isabs(env.get("WAYLAND_DISPLAY", "")):
        return
    name = os.path.basename(env["WAYLAND_DISPLAY"])
    if not os.path.exists(os.path.join(env["XDG_RUNTIME_DIR"], name)):
        os.link(env["WAYLAND_DISPLAY"], os.path.join(env["XDG_RUNTIME_DIR"], name))
    env["WAYLAND_DISPLAY"] = name
