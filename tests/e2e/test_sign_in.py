"""The sign-in round trip through the default browser and the URL scheme, in a real window."""
import os
import time
import unittest

from harness import APP, AppTestCase, wait_for

SIGN_IN_FROM_PANEL = "/v1/acesso/google?volta=zodozu-desktop#inicio"


class SignIn(AppTestCase):
    def test_round_trip_and_the_session_outlives_a_restart(self):
        browser = {"ZODOZU_TEST_BROWSER_APP": APP}
        app, window = self.launch_and_wait_for_window(extra_env=browser)
        panel = self.service.wait_report(1, 30)[0]
        self.assertFalse(panel["signedIn"])

        self.click_in_page(window, panel, panel["link"])
        # The web view stays put; the browser gets the start address with the return marker.
        self.assertTrue(wait_for(lambda: self.opened_urls(), 10), "nothing reached the browser")
        self.assertEqual(self.opened_urls()[0], self.service.origin + SIGN_IN_FROM_PANEL)

        # The browser comes back through the scheme; the web view exchanges the code and is signed in.
        signed_in = self.service.wait_report(2, 30)[1]
        self.assertTrue(signed_in["signedIn"], self.service.paths())
        exchanges = [p for p in self.service.paths() if p.startswith("/v1/acesso/trocar-codigo?codigo=")]
        self.assertEqual(len(exchanges), 1)
        self.assertEqual(app.process.poll(), None)

        self.display.run("wmctrl", "-c", "Zunivela")
        self.assertEqual(app.wait(), 0)
        self.launch_and_wait_for_window()
        self.assertTrue(self.service.wait_report(3, 30)[2]["signedIn"], "the session did not survive a restart")


    def test_the_app_closed_mid_sign_in_is_started_by_the_return_link_and_signs_in(self):
        returned = os.path.join(self.home, "return-link.txt")
        app, window = self.launch_and_wait_for_window(extra_env={"ZODOZU_TEST_BROWSER_RETURN_FILE": returned})
        panel = self.service.wait_report(1, 30)[0]
        self.click_in_page(window, panel, panel["link"])
        self.assertTrue(wait_for(lambda: os.path.exists(returned), 15), "the browser got no return link")
        # The user closed the app while signing in; the browser's return link starts it again.
        self.display.run("wmctrl", "-c", "Zunivela")
        self.assertEqual(app.wait(), 0)
        with open(returned, encoding="utf-8") as link:
            self.launch_and_wait_for_window(link.read())
        self.assertTrue(self.service.wait_report(2, 30)[1]["signedIn"], self.service.paths())
        exchanges = [p for p in self.service.paths() if p.startswith("/v1/acesso/trocar-codigo?codigo=")]
        self.assertEqual(len(exchanges), 1)

    def test_a_launch_by_deep_link_does_not_exchange(self):
        # No sign-in was started: the link the app was launched with is handed over and refused.
        code = self.service.issue_code()
        self.launch_and_wait_for_window(f"zunivela-painel://auth?codigo={code}")
        self.service.wait_report(1, 30)
        time.sleep(1)
        self.assertFalse([p for p in self.service.paths() if "trocar-codigo" in p])

    def test_deep_link_into_a_minimised_window(self):
        _, window = self.launch_and_wait_for_window()
        self.start_sign_in(window, self.service.wait_report(1, 30)[0])
        self.assertTrue(self.display.minimise(window))
        code = self.service.issue_code()
        self.hand_over(b"/tmp\0\0" + APP.encode() + b"\0zunivela-painel://auth?x=1&codigo=" + code.encode())
        self.assertTrue(self.service.wait_report(2, 30)[1]["signedIn"])
        self.assertTrue(self.display.is_minimised(window))


if __name__ == "__main__":
    unittest.main()
