"""The window shell in a real display: start-up, the main window, single instance, exit."""
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest

from harness import CONFIG, SHARED_SOCKET_PATH, TITLE, USER_TMP_SOCKET_PATH, AppTestCase, wait_for


NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def as_nobody_listening_at(path):
    """A listener at `path` run by another user; for each connection it prints "<n> bytes"."""
    script = (f"import socket,sys; s=socket.socket(socket.AF_UNIX); s.bind({path!r}); s.listen(8);"
              "print('ready', file=sys.stderr, flush=True)\n"
              "while True:\n"
              " c,_=s.accept(); c.settimeout(5); data=b''\n"
              " try:\n"
              "  while (b := c.recv(65536)): data += b\n"
              " except OSError: pass\n"
              " print(len(data), 'bytes', flush=True)\n")
    process = subprocess.Popen(NOBODY + ["python3", "-c", script], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    if process.stderr.readline().strip() != "ready":
        raise RuntimeError("the other user's listener did not start")
    return process


def icon_sizes(display, window):
    """The sizes of the window's icons as the window manager has them (_NET_WM_ICON: width,
    height and the pixels, for each)."""
    icon = display.run("xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
    values = [int(v) for v in icon.split("=", 1)[1].replace(",", " ").split()]
    sizes, at = [], 0
    while at < len(values):
        sizes.append((values[at], values[at + 1]))
        at += 2 + values[at] * values[at + 1]
    return sorted(sizes)


class MainWindow(AppTestCase):
    def test_first_start_then_website_data_survives_a_restart(self):
        app, window = self.launch_and_wait_for_window()
        x, y, width, height = self.display.geometry(window)
        self.assertEqual(self.display.active_window_name(), TITLE)
        # Centred on the 1920x1080 screen (the title bar sits above the client area).
        self.assertAlmostEqual(x + width / 2, 960, delta=4)
        self.assertAlmostEqual(y + height / 2, 540, delta=40)

        # The built-in window icon: 32x32, opaque brand orange in the corner.
        icon = self.display.run("xprop", "-id", window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
        values = [int(v) for v in icon.split("=", 1)[1].replace(",", " ").split()[:3]]
        self.assertEqual(values, [32, 32, 0xFFE85D26])
        self.assertEqual(icon_sizes(self.display, window), [(32, 32)])

        # The intro hands over to the panel, which reports what the page sees.
        report = self.service.wait_report(1, 30)[0]
        self.assertEqual((report["width"], report["height"]), (1280, 800))
        self.assertIsNone(report["stored"])
        self.assertEqual(report["audio"], "running", "sound may not start without a gesture")
        self.assertEqual(self.display.run("xdotool", "getwindowname", window), TITLE)
        self.assertEqual(report["historyLength"], 1, "the intro must not stay in the history")

        self.display.run("wmctrl", "-c", TITLE)
        self.assertEqual(app.wait(), 0)

        self.launch_and_wait_for_window()
        report = self.service.wait_report(2, 30)[1]
        self.assertEqual(report["stored"], "1", "web storage was lost on restart")
        panel_cookies = [cookie for method, path, cookie in self.service.requests if path == "/zodozu/"]
        self.assertIn("visitante=1", panel_cookies[-1], "cookies were lost on restart")

    def test_an_installed_icon_comes_from_the_icon_theme_at_every_size(self):
        # Where a user-local install puts the icons: the hicolor theme in the data folder.
        for size, name in ((32, "32x32.png"), (128, "128x128.png"), (256, "128x128@2x.png")):
            folder = os.path.join(self.home, "data", "icons", "hicolor", f"{size}x{size}", "apps")
            os.makedirs(folder)
            shutil.copy(os.path.join(CONFIG["source_dir"], "desktop", "icons", name),
                        os.path.join(folder, CONFIG["identifier"] + ".png"))
        _, window = self.launch_and_wait_for_window()
        # hicolor declares its 256x256 folder scalable, which GTK renders at 48 pixels for the
        # window manager.
        self.assertEqual(icon_sizes(self.display, window), [(32, 32), (48, 48), (128, 128)])

    def test_website_data_is_the_users_alone(self):
        data = os.path.join(self.home, "data", CONFIG["identifier"])
        os.makedirs(data)
        os.chmod(data, 0o755)  # as an earlier version left it
        previous = os.umask(0o022)
        try:
            self.launch_and_wait_for_window()
        finally:
            os.umask(previous)
        self.service.wait_report(1, 30)  # the panel has set its cookie
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(data, "cookies.sqlite")), 10))
        for folder in (data, os.path.join(self.home, "cache", CONFIG["identifier"])):
            self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700, folder)

    def test_minimum_content_size(self):
        _, window = self.launch_and_wait_for_window()
        self.display.run("xdotool", "windowsize", window, "300", "200")
        time.sleep(1)
        _, _, width, height = self.display.geometry(window)
        self.assertGreaterEqual(width, 900)
        self.assertGreaterEqual(height, 600)


class SingleInstance(AppTestCase):
    def test_second_launch_hands_over_and_brings_the_window_forward(self):
        first, window = self.launch_and_wait_for_window()
        other = self.display.other_window()
        self.addCleanup(other.kill)
        self.assertTrue(wait_for(lambda: self.display.active_window_name() != TITLE, 5))

        second = self.launch("--qualquer", "argumento")
        self.assertEqual(second.wait(10), 0)
        self.assertTrue(wait_for(lambda: self.display.active_window_name() == TITLE, 5),
                        "the running instance did not come forward")
        self.assertEqual(len(self.display.run("xdotool", "search", "--name", TITLE).split()), 1)
        self.assertIsNone(first.process.poll())

    def test_minimised_window_stays_minimised(self):
        _, window = self.launch_and_wait_for_window()
        self.assertTrue(self.display.minimise(window))
        self.assertEqual(self.launch().wait(10), 0)
        time.sleep(1)
        self.assertTrue(self.display.is_minimised(window))

    def test_raw_hand_overs(self):
        self.launch_and_wait_for_window()
        other = self.display.other_window()
        self.addCleanup(other.kill)
        wait_for(lambda: self.display.active_window_name() != TITLE, 5)

        self.hand_over(b"/tmp\0\0app\xff")  # not UTF-8: ignored
        time.sleep(1.5)
        self.assertNotEqual(self.display.active_window_name(), TITLE)

        self.hand_over(b"no separator at all")  # still a hand-over: focus
        self.assertTrue(wait_for(lambda: self.display.active_window_name() == TITLE, 5))

    def test_two_cold_launches_at_once_leave_one_instance(self):
        # Each launch's first connect (its look for a running instance) is held back a second, so
        # both look before either has taken the name, as two launches on a busy machine may.
        held_back = ["strace", "-o", "/dev/null", "-e", "trace=connect",
                     "-e", "inject=connect:delay_exit=1000000:when=1"]
        for stale in (False, True):
            with self.subTest(stale_socket_left_by_a_crash=stale):
                if stale:
                    with socket.socket(socket.AF_UNIX) as left:
                        left.bind(self.socket_path)  # nobody listens there
                pair = [self.launch(wrapper=held_back), self.launch(wrapper=held_back)]
                self.assertTrue(wait_for(lambda: any(app.process.poll() is not None for app in pair), 20),
                                "neither launch handed over to the other")
                handed_over = next(app for app in pair if app.process.poll() is not None)
                first = next(app for app in pair if app is not handed_over)
                self.assertEqual(handed_over.wait(), 0, handed_over.stderr())
                self.assertTrue(wait_for(self.display.find_window, 20), first.stderr())
                time.sleep(1)
                self.assertEqual(len(self.display.run("xdotool", "search", "--name", TITLE).split()), 1)
                self.assertIsNone(first.process.poll())
                # The name is the running instance's: a later launch reaches it.
                self.assertEqual(self.launch().wait(10), 0)
                self.display.run("wmctrl", "-c", TITLE)
                self.assertEqual(first.wait(), 0)
                self.assertFalse(os.path.exists(self.socket_path))

    def test_at_exit_a_name_that_is_no_longer_ours_stays(self):
        app, _ = self.launch_and_wait_for_window()
        os.rename(self.socket_path, self.socket_path + ".antigo")
        self.addCleanup(os.unlink, self.socket_path + ".antigo")
        newer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        newer.bind(self.socket_path)  # someone else's now: another instance's, say
        newer.listen(1)
        self.addCleanup(newer.close)
        self.display.run("wmctrl", "-c", TITLE)
        self.assertEqual(app.wait(), 0)
        self.assertTrue(os.path.exists(self.socket_path), "the app removed a name that was no longer its own")

    def test_stale_socket_is_replaced(self):
        stale = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        stale.bind(self.socket_path)
        stale.close()  # the file stays, nobody listens
        self.launch_and_wait_for_window()
        self.assertEqual(self.launch().wait(10), 0, "the new first instance is not listening")

    def test_rendezvous_of_another_user_is_left_alone(self):
        foreign = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        foreign.bind(self.socket_path)
        foreign.listen(1)
        self.addCleanup(foreign.close)
        os.chown(self.socket_path, 65534, 65534)
        app, _ = self.launch_and_wait_for_window()  # runs on its own
        foreign.settimeout(0.5)
        with self.assertRaises(socket.timeout):
            foreign.accept()  # our launch was not handed to a stranger
        self.assertEqual(os.stat(self.socket_path).st_uid, 65534)

    def test_socket_is_owner_only_and_refuses_other_users(self):
        # Without a private runtime folder the socket is in the user's own folder in /tmp.
        shared_folder = os.path.join(self.home, "shared")
        os.makedirs(shared_folder, mode=0o755)
        for runtime_folder in (None, shared_folder):
            with self.subTest(runtime_folder=runtime_folder):
                app, _ = self.launch_and_wait_for_window(extra_env={"XDG_RUNTIME_DIR": runtime_folder})
                folder = os.stat(os.path.dirname(USER_TMP_SOCKET_PATH))
                self.assertEqual((folder.st_uid, folder.st_mode & 0o777), (os.getuid(), 0o700))
                self.assertEqual(os.stat(USER_TMP_SOCKET_PATH).st_mode & 0o077, 0, "group or others may reach the socket")
                as_nobody = subprocess.run(
                    NOBODY + ["python3", "-c",
                              f"import socket; s=socket.socket(socket.AF_UNIX); s.connect({USER_TMP_SOCKET_PATH!r})"],
                    capture_output=True, text=True, timeout=10)
                self.assertNotEqual(as_nobody.returncode, 0)
                self.assertIn("PermissionError", as_nobody.stderr)
                app.stop()

    def test_a_name_taken_in_tmp_by_another_user_leaves_single_instance_working(self):
        squatter = as_nobody_listening_at(SHARED_SOCKET_PATH)
        self.addCleanup(squatter.kill)
        for runtime_folder in (os.path.join(self.home, "run"), None):
            with self.subTest(runtime_folder=runtime_folder):
                env = {"XDG_RUNTIME_DIR": runtime_folder}
                first, _ = self.launch_and_wait_for_window(extra_env=env)
                second = self.launch("--qualquer", extra_env=env)
                self.assertEqual(second.wait(10), 0, "the second launch did not hand over")
                listening = self.socket_path if runtime_folder else USER_TMP_SOCKET_PATH
                self.assertTrue(os.path.exists(listening), "not listening in the user's own folder")
                self.assertEqual(len(self.display.run("xdotool", "search", "--name", TITLE).split()), 1)
                self.assertIsNone(first.process.poll())
                first.stop()
        squatter.kill()
        self.assertEqual(squatter.communicate()[0], "", "the other user's listener got a connection")

    def test_a_folder_in_tmp_held_by_another_user_is_not_used(self):
        folder = os.path.dirname(USER_TMP_SOCKET_PATH)
        shutil.rmtree(folder, True)
        os.mkdir(folder)
        os.chmod(folder, 0o777)
        os.chown(folder, 65534, 65534)
        self.addCleanup(shutil.rmtree, folder, True)
        no_runtime_folder = {"XDG_RUNTIME_DIR": None}
        first, _ = self.launch_and_wait_for_window(extra_env=no_runtime_folder)
        self.assertFalse(os.path.exists(USER_TMP_SOCKET_PATH), "the socket went into someone else's folder")
        self.assertTrue(os.path.exists(SHARED_SOCKET_PATH))
        self.assertEqual(self.launch(extra_env=no_runtime_folder).wait(10), 0)
        self.assertIsNone(first.process.poll())

    def test_a_listener_of_another_user_at_our_path_gets_nothing(self):
        # Bound by the other user elsewhere, then put at our path under our name: only the
        # listener's own credentials tell whose it is.
        staging = tempfile.mkdtemp(prefix="zodozu-foreign-")
        self.addCleanup(shutil.rmtree, staging, True)
        os.chmod(staging, 0o777)
        foreign = as_nobody_listening_at(os.path.join(staging, "s"))
        self.addCleanup(foreign.kill)
        os.rename(os.path.join(staging, "s"), self.socket_path)
        os.chown(self.socket_path, os.getuid(), os.getgid())
        app, _ = self.launch_and_wait_for_window()  # runs on its own
        self.assertIsNone(app.process.poll())
        time.sleep(0.5)
        foreign.kill()
        received = [int(line.split()[0]) for line in foreign.communicate()[0].splitlines()]
        self.assertEqual([n for n in received if n], [], "our launch was handed to a stranger")

    def test_a_dribbling_peer_delays_no_hand_over(self):
        _, window = self.launch_and_wait_for_window()
        self.start_sign_in(window, self.service.wait_report(1, 30)[0])
        stop = threading.Event()
        self.addCleanup(stop.set)
        cut_after = []

        def dribble():  # one byte every 1.5 s, as long as the app keeps the connection
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as peer:
                peer.connect(self.socket_path)
                started = time.monotonic()
                try:
                    while not stop.is_set():
                        peer.sendall(b"x")
                        stop.wait(1.5)
                except OSError:
                    cut_after.append(time.monotonic() - started)

        dribblers = [threading.Thread(target=dribble) for _ in range(3)]
        for dribbler in dribblers:
            dribbler.start()
        time.sleep(0.5)
        code = self.service.issue_code()
        started = time.monotonic()
        self.assertEqual(self.launch(f"zunivela-painel://auth?codigo={code}").wait(10), 0)
        exchanged = wait_for(lambda: any("trocar-codigo" in path for path in self.service.paths()), 10, 0.01)
        elapsed = time.monotonic() - started
        self.assertTrue(exchanged, "the code was never exchanged")
        self.assertLess(elapsed, 2.0, "the hand-over waited for the slow peers")
        for dribbler in dribblers:
            dribbler.join(10)
        self.assertEqual(len(cut_after), 3, "a slow peer kept its connection")
        self.assertLess(max(cut_after), 5.0, "a slow peer was not cut at its deadline")

    def test_a_hand_over_during_start_up_is_exchanged(self):
        # The sign-in was started in an earlier run; its return comes while the app starts again.
        app, window = self.launch_and_wait_for_window()
        self.start_sign_in(window, self.service.wait_report(1, 30)[0])
        app.process.terminate()
        self.assertEqual(app.wait(), 0)
        code = self.service.issue_code()
        self.launch()
        self.assertTrue(wait_for(lambda: os.path.exists(self.socket_path), 20, 0.001))
        self.hand_over(b"/tmp\0\0app\0zunivela-painel://auth?codigo=" + code.encode())
        signed_in = wait_for(lambda: [r for r in self.service.reports if r.get("signedIn")], 40)
        self.assertTrue(signed_in, f"the hand-over made while starting was lost: {self.service.paths()}")


class Exit(AppTestCase):
    def test_closing_the_window_ends_with_status_0_and_removes_the_socket(self):
        app, _ = self.launch_and_wait_for_window()
        self.assertTrue(os.path.exists(self.socket_path))
        self.display.run("wmctrl", "-c", TITLE)
        self.assertEqual(app.wait(), 0)
        self.assertFalse(os.path.exists(self.socket_path))

    def test_told_to_quit(self):
        app, _ = self.launch_and_wait_for_window()
        app.process.terminate()
        self.assertEqual(app.wait(), 0)
        self.assertFalse(os.path.exists(self.socket_path))

    def test_a_setup_step_that_fails_says_why_and_ends_with_status_101(self):
        app = self.launch(CONFIG["identifier"], program=CONFIG["failing_setup"])
        self.assertEqual(app.wait(30), 101)
        self.assertIn("Failed to setup app: no window for this test\n", app.stderr())
        self.assertFalse(os.path.exists(self.socket_path), "the single-instance socket was left behind")

    def test_no_display_fails_start_up(self):
        app = self.launch(display=False)
        self.assertEqual(app.wait(), 101)
        self.assertIn("erro ao iniciar o Zodozu do Zunivela: ", app.stderr())
        self.assertFalse(os.path.exists(self.socket_path))


if __name__ == "__main__":
    unittest.main()
