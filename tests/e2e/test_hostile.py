"""Hostile input from outside the process: the hand-over socket under a flood of bad peers."""
import os
import socket
import threading
import time
import unittest

from harness import SOCKET_PATH, TITLE, AppTestCase, wait_for


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def send(payload, linger=False):
    """One connection: write `payload` (None: nothing) and close; a refused write is fine."""
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
            client.settimeout(10)
            client.connect(SOCKET_PATH)
            if payload is not None:
                client.sendall(payload)
    except OSError:
        pass


class HostileHandOvers(AppTestCase):
    def test_a_flood_of_bad_hand_overs_leaves_the_app_serving(self):
        app, _ = self.launch_and_wait_for_window()
        self.service.wait_report(1, 30)  # settled on the panel
        before = rss_kb(app.process.pid)
        other = self.display.other_window()
        self.addCleanup(other.kill)
        self.assertTrue(wait_for(lambda: self.display.active_window_name() != TITLE, 5))

        garbage = [os.urandom(n) for n in (1, 7, 64, 512, 4096)]
        for i in range(2000):  # garbage, mostly not UTF-8
            send(b"\xff" + garbage[i % len(garbage)])
        for _ in range(4):  # several megabytes each: refused past the size limit
            send(b"a" * (4 << 20))
        threads = [threading.Thread(target=send, args=(b"\xfe\xfe",)) for _ in range(200)]
        for thread in threads:  # many at once
            thread.start()
        for thread in threads:
            thread.join(30)

        self.assertIsNone(app.process.poll(), "the app died under the flood")
        self.assertNotEqual(self.display.active_window_name(), TITLE, "bad hand-overs must not focus")
        for _ in range(1000):  # opened and dropped without a byte: an empty hand-over, which focuses
            send(None)
        self.assertIsNone(app.process.poll(), "the app died under the flood")
        self.assertEqual(self.launch().wait(30), 0)
        self.assertTrue(wait_for(lambda: self.display.active_window_name() == TITLE, 10),
                        "a normal second launch no longer brings the window forward")
        time.sleep(1)
        self.assertLess(rss_kb(app.process.pid) - before, 64 * 1024, "memory grew with the flood")


if __name__ == "__main__":
    unittest.main()
