"""Hostile pages inside the panel and hostile links from outside, against the real window: who may
send the user to the browser, where the window may go, and which codes are exchanged."""
import os
import time
import unittest
import urllib.parse

from harness import APP, ARTIFACTS, AppTestCase, hand_over, wait_for

# Frames that try to start sign-ins and Google pages without anyone clicking.
HIDDEN_FRAMES = "".join(
    f'<iframe style="display:none" src="{src}"></iframe>'
    for src in ["/v1/acesso/google?n=%d" % n for n in range(10)]
    + ["https://accounts.google.com/o/oauth2?n=%d" % n for n in range(5)]
    + ["https://accounts.google.com.evil.example/o", "https://accounts.google.com@evil.example/o",
       "http://localhost:{port}/v1/acesso/google?lookalike=1", "/zodozu/?x#/v1/acesso/google",
       "/anuncio?next=/v1/acesso/google"])

# An advert from another site, filling the lower part of the panel: a click sends the whole window away.
AD_FRAME = ('<iframe id="anuncio" src="http://localhost:{port}/anuncio" '
            'style="position:fixed;left:0;top:60%;width:100%;height:40%;border:0"></iframe>')
AD_PAGE = ('<body style="margin:0"><button style="width:100vw;height:100vh" '
           'onclick="top.location.href=\'http://localhost:{port}/fora?de=anuncio\'">Ganhe um prêmio</button></body>')

# A link of the panel that opens a new window, filling the lower part of the panel.
BLANK_LINK = ('<a id="ajuda" target="_blank" href="https://ajuda.example/entregas?x=1" '
              'style="position:fixed;left:0;top:60%;width:100%;height:40%;display:block;background:#ddd">Ajuda</a>')


def deep_link(code):
    return "zunivela-painel://auth?" + urllib.parse.urlencode({"codigo": code})


def hand_over_link(socket_path, link):
    hand_over(socket_path, b"/tmp\0\0" + APP.encode() + b"\0" + link.encode())


class SignInSafety(AppTestCase):
    def port(self):
        return self.service.port

    def click_lower_part(self, window, panel):
        self.click_in_page(window, panel, {"x": 0, "y": panel["height"] * 0.8, "width": panel["width"], "height": 0})

    def test_hidden_frames_and_look_alikes_launch_nothing_and_a_click_launches_once(self):
        self.service.panel_extra_html = HIDDEN_FRAMES.format(port=self.port())
        _, window = self.launch_and_wait_for_window()
        panel = self.service.wait_report(1, 30)[0]
        self.assertTrue(wait_for(lambda: any(p.startswith("/anuncio") for p in self.service.paths()), 10),
                        "the hidden frames never loaded")
        time.sleep(2)
        self.assertEqual(self.opened_urls(), [], "a frame reached the browser without a click")

        # The user's double click on the real sign-in start reaches the browser exactly once.
        x, y, width, height = self.display.geometry(window)
        rect = panel["link"]
        self.display.run("xdotool", "mousemove", "--sync",
                         str(int(x + width - panel["width"] + rect["x"] + rect["width"] / 2)),
                         str(int(y + height - panel["height"] + rect["y"] + rect["height"] / 2)),
                         "click", "--repeat", "2", "--delay", "150", "1")
        wait_for(lambda: self.opened_urls(), 10)
        time.sleep(1.5)
        self.assertEqual(self.opened_urls(), [self.service.origin + "/v1/acesso/google?volta=zodozu-desktop#inicio"])

    def test_an_advert_cannot_take_the_window_away(self):
        self.service.panel_extra_html = AD_FRAME.format(port=self.port())
        self.service.frame_html = AD_PAGE.format(port=self.port())
        _, window = self.launch_and_wait_for_window()
        panel = self.service.wait_report(1, 30)[0]
        self.click_lower_part(window, panel)
        away = f"http://localhost:{self.port()}/fora?de=anuncio"
        self.assertTrue(wait_for(lambda: self.opened_urls(), 10), "the address did not reach the browser")
        self.assertEqual(self.opened_urls(), [away])
        # The window still shows the panel (its orange header), and the panel was not loaded again.
        time.sleep(2)
        self.assertEqual(len(self.service.reports), 1, "the panel was reloaded")
        x, y, width, height = self.display.geometry(window)
        shot = self.display.screenshot(os.path.join(ARTIFACTS, "advert-click.png"))
        header = self.display.pixel(shot, x + width - panel["width"] + 100, y + height - panel["height"] + 10)
        self.assertEqual(header, (0xE8, 0x5D, 0x26), "the window left the panel")

    def test_a_new_window_link_in_the_panel_opens_in_the_browser(self):
        self.service.panel_extra_html = BLANK_LINK
        _, window = self.launch_and_wait_for_window()
        panel = self.service.wait_report(1, 30)[0]
        self.click_lower_part(window, panel)
        self.assertTrue(wait_for(lambda: self.opened_urls(), 10), "the link did not reach the browser")
        self.assertEqual(self.opened_urls(), ["https://ajuda.example/entregas?x=1"])
        windows = self.display.run("xdotool", "search", "--onlyvisible", "--name", "Zodozu").split()
        self.assertEqual(len(windows), 1, "a second window opened")

    def test_only_a_pending_sign_in_is_exchanged_once_and_exactly(self):
        _, window = self.launch_and_wait_for_window()
        panel = self.service.wait_report(1, 30)[0]

        # Nobody asked for a sign-in: a link from anyone is dropped.
        planted = self.service.issue_code()
        hand_over_link(self.socket_path, deep_link(planted))
        time.sleep(2)
        self.assertEqual(self.service.exchanged_codes(), [], "a code nobody asked for was exchanged")

        # The user starts one; the code that comes back, whatever it holds, reaches the service as it was.
        self.start_sign_in(window, panel)
        code = self.service.issue_code("a&next=/x+y%25#z ç")
        hand_over_link(self.socket_path, deep_link(code))
        self.assertTrue(wait_for(lambda: self.service.exchanged_codes(), 15), "the pending sign-in was not exchanged")
        self.assertTrue(self.service.wait_report(2, 30)[1]["signedIn"], self.service.paths())
        self.assertEqual(self.service.exchanged_codes(), [code])

        # The same link again finds no pending sign-in.
        hand_over_link(self.socket_path, deep_link(code))
        time.sleep(2)
        self.assertEqual(self.service.exchanged_codes(), [code], "a replayed link was exchanged")


if __name__ == "__main__":
    unittest.main()
