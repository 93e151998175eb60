"""The web view's sandbox on a system where it cannot start: run by an ordinary user where user
namespaces are turned off, the app ends at once with its own start-up failure report (status 101)
instead of WebKit's abort at the first page; where they are allowed, the same user gets the window."""
import os
import sys
import unittest

from harness import HERE, AppTestCase, wait_for

AS_USER = [sys.executable, os.path.join(HERE, "helpers", "as_user.py")]
REPORT = "erro ao iniciar o Zodozu do Zunivela: "
NO_BUS = {"DBUS_SESSION_BUS_ADDRESS": "disabled:"}  # a bus of root's would refuse the user anyway


@unittest.skipUnless(os.geteuid() == 0, "needs root, to make user namespaces with an ordinary user inside")
class Sandbox(AppTestCase):
    def test_without_user_namespaces_the_start_up_failure_report_says_why(self):
        app = self.launch(wrapper=(*AS_USER, "--no-user-namespaces"), extra_env=NO_BUS)
        self.assertEqual(app.wait(20), 101, app.stderr())
        lines = [line for line in app.stderr().splitlines() if line.startswith(REPORT)]
        self.assertEqual(len(lines), 1, app.stderr())
        self.assertIn("sandbox cannot start here (bwrap: ", lines[0])
        self.assertIn("user namespaces", lines[0])
        self.assertNotIn("dbus-proxy", app.stderr(), "WebKit got as far as its own abort")
        self.assertIsNone(self.display.find_window())

    def test_with_user_namespaces_the_same_user_gets_the_window(self):
        app, _ = self.launch_and_wait_for_window(wrapper=tuple(AS_USER), extra_env=NO_BUS)
        self.assertTrue(self.service.wait_report(1, 30), "the panel never loaded: " + app.stderr())
        self.assertIsNone(app.process.poll())
        self.assertTrue(wait_for(lambda: os.stat(os.path.join(self.home, "data")).st_uid == 65534, 1))


if __name__ == "__main__":
    unittest.main()
