"""The window never ends where the user has no way out: a sign-in the panel reaches without a click
still leaves for the browser and comes back, a page whose web process dies comes back, a hung page
cannot hold the window, and no frame can blank the window or take it somewhere."""
import os
import signal
import time
import unittest

import test_window_operations
from harness import APP, AppTestCase, wait_for, web_processes

# The panel going to the sign-in start on its own, while its visitor is not signed in.
SIGN_IN_BY_SCRIPT = """<script>
if (document.getElementById("estado").dataset.signedIn !== "true")
  setTimeout(() => location.href = "/v1/acesso/google?origem=script", 500);
</script>"""


# A button over the lower part of the panel whose handler gets to the sign-in start later.
def sign_in_button(handler):
    return ('<button id="entrar" style="position:fixed;left:0;top:60%;width:100%;height:40%">Entrar</button>'
            '<script>const go = () => location.href = "/v1/acesso/google?origem=botao";'
            f'document.getElementById("entrar").onclick = () => {{ {handler} }};</script>')


# The panel asks the shell for its version and notes the outcome.
ASKS_THE_BRIDGE = """<script>
window.zodozu.invoke("app.version").then(() => "resolved", (e) => "refused: " + e)
  .then((outcome) => fetch("/nota", {method: "POST", body: JSON.stringify({ponte: outcome})}));
</script>"""

# A hidden frame of another site that moves the top-level page on its own.
HIDDEN_FRAME = '<iframe style="display:none" src="http://localhost:{port}/anuncio"></iframe>'
# It says it ran first, so that a case whose frame never ran cannot pass.
MOVES_THE_TOP = ("<script>fetch({service!r} + '/nota', {{method: 'POST', mode: 'no-cors', body: '\"anuncio\"'}});"
                 "setTimeout(() => top.location = {target!r}, 800);</script>")
# An advert filling the lower part of the panel: a click blanks the window.
AD_FRAME = ('<iframe src="http://localhost:{port}/anuncio" '
            'style="position:fixed;left:0;top:60%;width:100%;height:40%;border:0"></iframe>')
BLANKS_THE_TOP = ('<body style="margin:0"><button style="width:100vw;height:100vh" '
                  'onclick="top.location=\'about:blank\'">Ganhe um prêmio</button></body>')

MARKED_START_PATH = "/v1/acesso/google?volta=zodozu-desktop"


class FreshRuns:
    """Cases in one test method, each with its own display, service, home and app."""

    def fresh_run(self):
        self.doCleanups()
        self.setUp()


class SignInWithoutAClick(FreshRuns, AppTestCase):
    def launch_with_browser(self):
        # The stand-in browser plays the user's sign-in and opens the return link with the app.
        return self.launch_and_wait_for_window(extra_env={"ZODOZU_TEST_BROWSER_APP": APP})

    def assert_signed_in_through_the_browser(self, starts=1):
        signed_in = wait_for(lambda: self.service.reports and self.service.reports[-1]["signedIn"], 40)
        self.assertTrue(signed_in, f"never signed in; opened {self.opened_urls()}, asked {self.service.paths()}")
        marked = self.service.origin + MARKED_START_PATH
        self.assertEqual([url.split("#")[0] for url in self.opened_urls()], [marked] * starts)
        self.assertEqual(len(self.service.exchanged_codes()), starts)

    def test_sign_in_starts_the_panel_reaches_on_its_own(self):
        cases = {
            "the hand-off answered with the sign-in start (an expired session)":
                lambda s: setattr(s, "session_required", True),
            "a panel script with no click": lambda s: setattr(s, "panel_extra_html", SIGN_IN_BY_SCRIPT),
        }
        for name, arrange in cases.items():
            with self.subTest(name):
                self.fresh_run()
                arrange(self.service)
                self.launch_with_browser()
                self.assert_signed_in_through_the_browser()

    def test_a_click_whose_sign_in_comes_later(self):
        handlers = {
            "a click and a 1.5 s timer": "setTimeout(go, 1500);",
            "a click and a fetch": "fetch('/nota', {method: 'POST', body: 'null'}).then(go);",
        }
        for name, handler in handlers.items():
            with self.subTest(name):
                self.fresh_run()
                self.service.panel_extra_html = sign_in_button(handler)
                _, window = self.launch_with_browser()
                panel = self.service.wait_report(1, 30)[0]
                self.click_in_page(window, panel, {"x": 0, "y": panel["height"] * 0.8,
                                                   "width": panel["width"], "height": 0})
                self.assert_signed_in_through_the_browser()

    def test_an_exchange_answered_with_the_sign_in_start(self):
        self.service.exchanges_expired = 1
        _, window = self.launch_with_browser()
        self.start_sign_in(window, self.service.wait_report(1, 30)[0])
        self.assert_signed_in_through_the_browser(starts=2)


class BackFromTheBrowser(AppTestCase):
    def test_a_start_page_left_for_the_browser_offers_the_way_back(self):
        # An expired session: the hand-off goes to the browser, and the user comes back without
        # signing in. The start page's last frame says where the sign-in went and leads back.
        self.service.session_required = True
        _, window = self.launch_and_wait_for_window()
        self.assertTrue(wait_for(lambda: self.opened_urls(), 20), "the sign-in did not reach the browser")
        self.assertTrue(wait_for(lambda: self.notice(window), 15), "nothing says where the sign-in went")
        self.click_notice_action(window)  # the service asks again: the browser gets it again
        self.assertTrue(wait_for(lambda: len(self.opened_urls()) == 2, 10), self.opened_urls())
        self.service.session_required = False  # the service lets the visitor in unsigned this time
        self.assertTrue(wait_for(lambda: self.notice(window), 15))
        self.click_notice_action(window)
        self.assertTrue(self.service.wait_report(1, 20), "the panel never loaded")
        self.assertTrue(wait_for(lambda: not self.notice(window), 5), "the notice stayed over the panel")


class CrashedPages(FreshRuns, AppTestCase):
    def kill_web_processes(self, app):
        # Not while WebKit is still launching one (a spare it starts after a page loads): a process
        # that dies before it has reported to WebKit ends the whole application, inside WebKit.
        time.sleep(2)
        pids = web_processes(app.process.pid)
        self.assertTrue(pids, "no web process to kill")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)

    def test_the_panel_comes_back_live_and_still_refused_by_the_bridge(self):
        self.service.panel_extra_html = ASKS_THE_BRIDGE
        app, window = self.launch_and_wait_for_window()
        self.service.wait_report(1, 30)
        self.kill_web_processes(app)
        panel = self.service.wait_report(2, 30)
        self.assertEqual(len(panel), 2, "the panel did not come back")
        notes = self.service.wait_notes(2, 10)
        self.assertEqual([note["ponte"][:8] for note in notes], ["refused:", "refused:"])
        # Live: the user's click reaches the page again.
        self.start_sign_in(window, panel[1])
        self.assertIsNone(app.process.poll())

    def test_a_crash_during_the_intro_plays_it_again_and_hands_off(self):
        app, _ = self.launch_and_wait_for_window()
        self.kill_web_processes(app)
        self.assertTrue(self.service.wait_report(1, 30), "the window stayed blank")

    def test_the_local_page_gets_its_operations_back(self):
        driver = test_window_operations.PageDriver()
        self.addCleanup(driver.stop)
        app, _ = self.launch_and_wait_for_window(extra_env={
            "ZODOZU_TEST_START_PATH": "/bridge-test.html?case=driven&server=" + driver.origin})
        self.assertEqual(driver.ask("app.version"), {"ok": True, "value": "0.2.1"})
        self.kill_web_processes(app)
        time.sleep(11)  # the dead page's pending poll has timed out, so it cannot take the next operation
        self.assertEqual(driver.ask("app.version"), {"ok": True, "value": "0.2.1"})

    def test_the_spare_process_webkit_never_uses_ends_and_is_no_crash(self):
        app, window = self.launch_and_wait_for_window()
        panel = self.service.wait_report(1, 30)[0]
        # WebKit starts a spare once the panel has loaded; unused, it ends itself a few seconds later.
        self.assertTrue(wait_for(lambda: len(web_processes(app.process.pid)) == 2, 10), "no spare was started")
        self.assertTrue(wait_for(lambda: len(web_processes(app.process.pid)) == 1, 20), "the spare stayed")
        time.sleep(2)
        self.assertEqual(len(self.service.reports), 1, "the spare's end was taken for a crash of the panel")
        self.start_sign_in(window, panel)  # the panel is live

    def test_a_hung_page_cannot_hold_the_window(self):
        for key in ("ctrl+w", "ctrl+q"):
            with self.subTest(key):
                self.fresh_run()
                app, window = self.launch_and_wait_for_window()
                self.service.wait_report(1, 30)
                hung = web_processes(app.process.pid)
                for pid in hung:
                    os.kill(pid, signal.SIGSTOP)
                self.addCleanup(lambda pids=hung: [os.kill(p, signal.SIGCONT) for p in pids if os.path.exists(f"/proc/{p}")])
                self.display.run("xdotool", "windowactivate", "--sync", window, "key", key)
                self.assertEqual(app.wait(20), 0, f"{key} did not end the app while its page hung")


class NoBlankOrStolenWindow(FreshRuns, AppTestCase):
    def test_frames_of_another_site(self):
        port = self.service.port
        service = self.service.origin
        cases = {
            "a hidden frame sends the top to a download": (
                HIDDEN_FRAME,
                MOVES_THE_TOP.format(service=service, target=service + "/v1/relatorios/entregas.csv?nome=anuncio.csv")),
            "a hidden frame sends the top to another page of the service": (
                HIDDEN_FRAME, MOVES_THE_TOP.format(service=service, target=service + "/zodozu/?ad=1")),
            "a hidden frame sends the top to a service address that is down": (
                HIDDEN_FRAME, MOVES_THE_TOP.format(service=service, target=service + "/instavel/?ad=1")),
        }
        for name, (panel_html, frame_html) in cases.items():
            with self.subTest(name):
                self.fresh_run()
                self.service.panel_extra_html = panel_html.format(port=port)
                self.service.frame_html = frame_html
                _, window = self.launch_and_wait_for_window()
                panel = self.service.wait_report(1, 30)[0]
                self.assertTrue(wait_for(lambda: "anuncio" in self.service.notes, 10), f"{name}: the frame never ran")
                time.sleep(3)
                self.service.unstable_up = True  # the address comes up; the window must not go there
                time.sleep(6)
                self.assertEqual(len(self.service.reports), 1, f"{name}: the panel was replaced")
                self.assertEqual(self.service.notes, ["anuncio"], f"{name}: the window went to the address")
                self.assertFalse(os.listdir(os.path.join(self.home, "Downloads"))
                                 if os.path.isdir(os.path.join(self.home, "Downloads")) else [],
                                 f"{name}: a file was saved")
                self.assertEqual(self.opened_urls(), [], f"{name}: the browser was sent somewhere")
                self.assert_panel_shown(window, panel, name.split()[-1])

    def test_an_advert_click_that_blanks_the_window_brings_the_panel_back(self):
        self.service.panel_extra_html = AD_FRAME.format(port=self.service.port)
        self.service.frame_html = BLANKS_THE_TOP
        _, window = self.launch_and_wait_for_window()
        panel = self.service.wait_report(1, 30)[0]
        self.click_in_page(window, panel, {"x": 0, "y": panel["height"] * 0.8, "width": panel["width"], "height": 0})
        time.sleep(3)
        self.assert_panel_shown(window, panel, "blank")
        self.assertEqual(self.opened_urls(), [])

    # WebKitGTK moves a load to another site into a process of its own, which names neither its
    # frame nor who started it before its response: the user is asked, and their click opens it.
    def test_a_move_off_the_site_without_a_click_is_the_users_to_open(self):
        self.service.panel_extra_html = '<script>setTimeout(() => location.href = "https://ajuda.example/x", 500)</script>'
        _, window = self.launch_and_wait_for_window()
        panel = self.service.wait_report(1, 30)[0]
        self.assertTrue(wait_for(lambda: self.notice(window), 15), "nothing asked the user")
        self.assertEqual(self.opened_urls(), [])
        self.click_notice_action(window, closable=True)
        self.assertTrue(wait_for(lambda: self.opened_urls(), 10), "the address did not reach the browser")
        self.assertEqual(self.opened_urls(), ["https://ajuda.example/x"])
        self.assert_panel_shown(window, panel, "elsewhere")

    def test_the_panels_own_move_to_an_address_that_is_down_is_not_replayed(self):
        # Only the shell's own loads come back: the panel's own navigation that failed is the
        # panel's business, and it is not tried again when the address comes up.
        self.service.panel_extra_html = '<script>setTimeout(() => location.href = "/instavel/?painel=1", 500)</script>'
        _, window = self.launch_and_wait_for_window()
        panel = self.service.wait_report(1, 30)[0]
        self.assertTrue(wait_for(lambda: any(p.startswith("/instavel/") for p in self.service.paths()), 10),
                        "the panel never moved")
        time.sleep(0.5)
        self.service.unstable_up = True  # a retry two seconds on would now reach it
        time.sleep(8)
        self.assertEqual(self.service.notes, [], "the failed navigation was replayed")
        self.assert_panel_shown(window, panel, "down")


if __name__ == "__main__":
    unittest.main()
