"""The shell and the sign-in on Wayland compositors: a headless sway, where a window may come
forward only with a launcher's token, and a headless weston, where GTK draws its own title bar."""
import os
import time
import unittest

from harness import TITLE, AppTestCase, WaylandDisplay, WestonDisplay, wait_for

SIGN_IN_FROM_PANEL = "/v1/acesso/google?volta=zodozu-desktop#inicio"


class Wayland(AppTestCase):
    display_kind = WaylandDisplay

    def test_start_sign_in_round_trip_and_quit(self):
        returned = os.path.join(self.home, "return-link.txt")
        # No pointer here: the sign-in link has the keyboard focus, as after a Tab.
        self.service.panel_extra_html = '<script>document.getElementById("google")?.focus()</script>'
        app, _ = self.launch_and_wait_for_window(extra_env={"ZODOZU_TEST_BROWSER_RETURN_FILE": returned})
        self.assertEqual(self.display.active_window_name(), TITLE)
        # The intro hands off to the panel, which sees the whole configured page.
        panel = self.service.wait_report(1, 30)[0]
        self.assertEqual((panel["width"], panel["height"]), (1280, 800))
        self.assertFalse(panel["signedIn"])

        self.display.keys("-k", "Return")
        self.assertTrue(wait_for(lambda: os.path.exists(returned), 15), "the browser got no return link")
        self.assertEqual(self.opened_urls(), [self.service.origin + SIGN_IN_FROM_PANEL])
        with open(returned, encoding="utf-8") as link:
            second = self.launch(link.read())
        self.assertEqual(second.wait(10), 0)
        self.assertTrue(self.service.wait_report(2, 30)[1]["signedIn"], self.service.paths())

        self.display.keys("-M", "ctrl", "-k", "q", "-m", "ctrl")
        self.assertEqual(app.wait(10), 0)
        self.assertIsNone(self.display.find_window())

    def test_a_hand_over_with_the_launchers_token_brings_the_window_forward(self):
        self.launch_and_wait_for_window()
        other = self.display.other_window()
        self.addCleanup(other.kill)
        self.assertTrue(wait_for(lambda: self.display.active_window_name() == "outra janela", 10))

        # Without a token the compositor leaves the focus where it is.
        self.assertEqual(self.launch().wait(10), 0)
        time.sleep(1.5)
        self.assertEqual(self.display.active_window_name(), "outra janela")

        token = self.display.activation_token()
        self.assertEqual(self.launch(extra_env={"XDG_ACTIVATION_TOKEN": token}).wait(10), 0)
        self.assertTrue(wait_for(lambda: self.display.active_window_name() == TITLE, 5),
                        "the window did not come forward with the launcher's token")


class TitleBarDrawnByGtk(AppTestCase):
    display_kind = WestonDisplay

    def test_the_page_keeps_its_size_under_the_title_bar(self):
        app = self.launch()
        panel = self.service.wait_report(1, 30)
        self.assertTrue(panel, "the panel never reported; stderr:\n" + app.stderr())
        self.assertEqual((panel[0]["width"], panel[0]["height"]), (1280, 800))


if __name__ == "__main__":
    unittest.main()
