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


# Tells the service each new size the page sees.
REPORTS_SIZE = """<script>
 let size = [innerWidth, innerHeight];
 setInterval(() => { if (innerWidth !== size[0] || innerHeight !== size[1]) { size = [innerWidth, innerHeight];
   fetch("/report", {method: "POST", body: JSON.stringify({size})}); } }, 100);
</script>"""


class DesktopKeys(AppTestCase):
    """The desktop's keys through a Wayland seat: wtype types them with a keymap of its own."""
    display_kind = WaylandDisplay

    def page_size(self):
        sizes = [r["size"] for r in self.service.reports if "size" in r]
        return tuple(sizes[-1]) if sizes else (1280, 800)

    def test_reload_zoom_and_full_screen(self):
        self.service.panel_extra_html = REPORTS_SIZE
        _, window = self.launch_and_wait_for_window()
        self.service.wait_report(1, 30)
        self.display.keys("-k", "F5")
        self.assertTrue(wait_for(lambda: self.service.paths().count("/zodozu/") == 2, 10), "F5 did not reload")
        self.service.wait_report(2, 10)
        self.display.keys("-M", "ctrl", "-k", "equal", "-m", "ctrl")
        self.assertTrue(wait_for(lambda: round(1280 / self.page_size()[0], 2) == 1.1, 10),
                        f"Ctrl+= did not zoom: {self.page_size()}")
        self.display.keys("-M", "ctrl", "-k", "0", "-m", "ctrl")
        self.assertTrue(wait_for(lambda: self.page_size() == (1280, 800), 10), self.page_size())
        self.display.keys("-k", "F11")
        self.assertTrue(wait_for(lambda: self.display.window_states(window)["full_screen"], 10), "F11 did nothing")
        self.assertTrue(wait_for(lambda: self.page_size() == (1920, 1080), 10), self.page_size())


class TitleBarDrawnByGtk(AppTestCase):
    display_kind = WestonDisplay

    def test_the_page_keeps_its_size_under_the_title_bar(self):
        app = self.launch()
        panel = self.service.wait_report(1, 30)
        self.assertTrue(panel, "the panel never reported; stderr:\n" + app.stderr())
        self.assertEqual((panel[0]["width"], panel[0]["height"]), (1280, 800))


if __name__ == "__main__":
    unittest.main()
