"""The window shell in a real display: start-up, the main window, single instance, exit."""
import os
import socket
import subprocess
import time
import unittest

from harness import SOCKET_PATH, TITLE, AppTestCase, wait_for, hand_over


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

        hand_over(b"/tmp\0\0app\xff")  # not UTF-8: ignored
        time.sleep(1.5)
        self.assertNotEqual(self.display.active_window_name(), TITLE)

        hand_over(b"no separator at all")  # still a hand-over: focus
        self.assertTrue(wait_for(lambda: self.display.active_window_name() == TITLE, 5))

    def test_stale_socket_is_replaced(self):
        stale = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        stale.bind(SOCKET_PATH)
        stale.close()  # the file stays, nobody listens
        self.launch_and_wait_for_window()
        self.assertEqual(self.launch().wait(10), 0, "the new first instance is not listening")

    def test_rendezvous_of_another_user_is_left_alone(self):
        foreign = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        foreign.bind(SOCKET_PATH)
        foreign.listen(1)
        self.addCleanup(foreign.close)
        os.chown(SOCKET_PATH, 65534, 65534)
        app, _ = self.launch_and_wait_for_window()  # runs on its own
        foreign.settimeout(0.5)
        with self.assertRaises(socket.timeout):
            foreign.accept()  # our launch was not handed to a stranger
        self.assertEqual(os.stat(SOCKET_PATH).st_uid, 65534)

    def test_socket_is_owner_only_and_refuses_other_users(self):
        self.launch_and_wait_for_window()
        self.assertEqual(os.stat(SOCKET_PATH).st_mode & 0o077, 0, "group or others may reach the socket")
        as_nobody = subprocess.run(
            ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "python3", "-c",
             f"import socket; s=socket.socket(socket.AF_UNIX); s.connect({SOCKET_PATH!r})"],
            capture_output=True, text=True, timeout=10)
        self.assertNotEqual(as_nobody.returncode, 0)
        self.assertIn("PermissionError", as_nobody.stderr)


class Exit(AppTestCase):
    def test_closing_the_window_ends_with_status_0_and_removes_the_socket(self):
        app, _ = self.launch_and_wait_for_window()
        self.assertTrue(os.path.exists(SOCKET_PATH))
        self.display.run("wmctrl", "-c", TITLE)
        self.assertEqual(app.wait(), 0)
        self.assertFalse(os.path.exists(SOCKET_PATH))

    def test_told_to_quit(self):
        app, _ = self.launch_and_wait_for_window()
        app.process.terminate()
        self.assertEqual(app.wait(), 0)
        self.assertFalse(os.path.exists(SOCKET_PATH))

    def test_no_display_fails_start_up(self):
        app = self.launch(display=False)
        self.assertEqual(app.wait(), 101)
        self.assertIn("erro ao iniciar o Zodozu do Zunivela: ", app.stderr())
        self.assertFalse(os.path.exists(SOCKET_PATH))


if __name__ == "__main__":
    unittest.main()
