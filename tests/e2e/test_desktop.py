"""Real desktop plumbing: the real xdg-open with a browser that keeps running, a start without
network, and a screen at scale 2."""
import os
import time
import unittest

from harness import APP, SERVICE_PORT, AppTestCase, standin, wait_for

SIGN_IN_FROM_PANEL = "/v1/acesso/google?volta=zodozu-desktop#inicio"


def exchanges(service):
    return [p for p in service.paths() if p.startswith("/v1/acesso/trocar-codigo?codigo=")]


class BrowserInTheForeground(AppTestCase):
    def test_the_window_keeps_drawing_and_a_returning_sign_in_is_exchanged_at_once(self):
        # xdg-open in a desktop it does not know runs the browser in the foreground until it quits.
        returned = os.path.join(self.home, "return-link.txt")
        self.service.panel_extra_html = self.service.FRAME_COUNTER
        _, window = self.launch_and_wait_for_window(
            extra_env={"ZODOZU_TEST_BROWSER_STAY": "30", "ZODOZU_TEST_BROWSER_RETURN_FILE": returned})
        panel = self.service.wait_report(1, 30)[0]
        self.click_in_page(window, panel, panel["link"])
        self.assertTrue(wait_for(lambda: os.path.exists(returned), 15), "the browser got no return link")
        self.assertEqual(self.opened_urls(), [self.service.origin + SIGN_IN_FROM_PANEL])

        start = time.monotonic()
        time.sleep(2)
        self.assertGreater(self.service.frames_between(start, time.monotonic()), 10,
                           "the page stopped drawing while the browser runs")

        with open(returned, encoding="utf-8") as link:
            second = self.launch(link.read())
        self.assertEqual(second.wait(10), 0)
        handed_over = time.monotonic()
        self.assertTrue(wait_for(lambda: exchanges(self.service), 2), "no exchange within 2 s of the hand-over")
        self.assertLess(time.monotonic() - handed_over, 2.5)
        self.assertTrue(self.service.wait_report(2, 30)[1]["signedIn"])
        self.assertEqual(self.opened_urls(), [self.service.origin + SIGN_IN_FROM_PANEL])


class StartedOffline(AppTestCase):
    def test_the_panel_comes_by_itself_once_the_service_is_reachable(self):
        self.service.stop()  # connections to the service's port are refused
        app, _ = self.launch_and_wait_for_window()
        # The intro hands off at 6.6 s, into a refused connection; the last frame stays.
        time.sleep(10)
        self.assertIsNone(app.process.poll())
        self.service = standin.Service(SERVICE_PORT).start()
        self.addCleanup(self.service.stop)
        up = time.monotonic()
        # The attempts come 2, 4, 8 s apart by now: the next one is at most 8 s away.
        report = self.service.wait_report(1, 20)
        self.assertTrue(report, "the panel never loaded after the service came up")
        self.assertLess(time.monotonic() - up, 12)
        self.assertEqual((report[0]["width"], report[0]["height"]), (1280, 800))
        self.assertEqual(report[0]["historyLength"], 1)


    def test_a_notice_says_so_and_its_button_tries_at_once(self):
        self.service.stop()
        _, window = self.launch_and_wait_for_window()
        # The hand-off fails at 6.6 s; a few seconds later the window says so over the last frame.
        self.assertTrue(wait_for(lambda: self.notice(window), 20), "no notice while the panel is unreachable")
        # Attempts 2, 4, 8, 16 s apart: with two more failed, the next is at least 15 s away.
        time.sleep(10)
        self.service = standin.Service(SERVICE_PORT).start()
        self.addCleanup(self.service.stop)
        clicked = time.monotonic()
        self.click_notice_action(window)
        self.assertTrue(self.service.wait_report(1, 20), "the panel never loaded")
        self.assertLess(time.monotonic() - clicked, 8, "the button did not try at once")
        self.assertTrue(wait_for(lambda: not self.notice(window), 5), "the notice stayed over the panel")


class ScaleTwo(AppTestCase):
    display_size = "3840x2160"

    def test_the_frame_is_centred_and_the_page_keeps_its_size(self):
        _, window = self.launch_and_wait_for_window(extra_env={"GDK_SCALE": "2"})
        time.sleep(1)
        x, y, width, height = self.display.frame_geometry(window)
        self.assertAlmostEqual(x + width / 2, 1920, delta=4, msg=(x, y, width, height))
        self.assertAlmostEqual(y + height / 2, 1080, delta=4, msg=(x, y, width, height))
        report = self.service.wait_report(1, 30)[0]
        self.assertEqual((report["width"], report["height"]), (1280, 800))


if __name__ == "__main__":
    unittest.main()
