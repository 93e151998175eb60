"""The window acts for the user only on what the engine says for certain. Hostile frames of another
site that send no Referer (a blob: or data: document, a sandboxed frame), a script's fetch of the
panel's own address, and a move to the code exchange with a code of someone else's: none of them
reaches the browser, records a pending sign-in, saves a file or signs the window in; where one would
have started a sign-in, the window asks, and the user's click in its own notice starts it. A
one-time code is never sent twice, even when the page dies during its exchange."""
import json
import os
import signal
import time
import unittest

from harness import APP, AppTestCase, wait_for, web_processes
from test_no_dead_ends import FreshRuns

MARKED_START_PATH = "/v1/acesso/google?volta=zodozu-desktop"

def js(text):
    """`text` as a script's string literal that may stand inside a <script> element."""
    return json.dumps(text).replace("</", "<\\/")


# An advert of another site, hidden in the panel, that moves the top-level page to `target` from a
# document that sends no Referer. `how` is the kind of document. It says it ran before it acts, so
# that a case whose frame never ran cannot pass.
def advert(how, service, target, name):
    ran = f"fetch({js(service + '/nota')}, {{method: 'POST', mode: 'no-cors', body: JSON.stringify({{anuncio: {js(name)}}})}});"
    move = f"top.location = {js(target)};"
    if how == "blob":
        # The advert's frame moves itself to a blob: document of its own, which moves the top.
        inner = f"<script>{move}</script>"
        return (f"<script>{ran} setTimeout(() => location = URL.createObjectURL(new Blob("
                f"[{js(inner)}], {{type: 'text/html'}})), 300);</script>")
    data = js("data:text/html,<script>" + move + "</script>")
    if how == "data":
        return f"<script>{ran} setTimeout(() => location = {data}, 300);</script>"
    if how == "sandboxed":
        return (f"<script>{ran} setTimeout(() => {{ const f = document.createElement('iframe');"
                f" f.sandbox = 'allow-scripts allow-top-navigation'; f.src = {data};"
                f" document.body.appendChild(f); }}, 300);</script>")
    if how == "fetch exchange":
        # A script's own request for the exchange: no navigation at all.
        return f"<script>{ran} fetch({js(target)}, {{mode: 'no-cors', credentials: 'include'}});</script>"
    if how == "fetch":
        # A cookieless fetch of the panel's own address, which the service answers with the sign-in
        # start, as it does for an expired session; `target` is how many times.
        return (f"<script>{ran} let left = {target}; (function again() {{"
                f" fetch({js(service + '/zodozu/')}, {{credentials: 'omit'}}).catch(() => {{}})"
                f".finally(() => {{ if (--left > 0) setTimeout(again, 200); }}); }})();</script>")
    raise ValueError(how)


HIDDEN_FRAME = '<iframe style="display:none" src="http://localhost:{port}/anuncio"></iframe>'


class HostileFrames(FreshRuns, AppTestCase):
    def pending_record(self):
        return os.path.join(self.home, "data", "com.zunivela.zodozu.test", "pending-sign-in")

    def downloads(self):
        folder = os.path.join(self.home, "Downloads")
        return os.listdir(folder) if os.path.isdir(folder) else []

    def test_no_hostile_frame_acts_for_the_user(self):
        service = self.service.origin
        sign_in = service + "/v1/acesso/google?origem=anuncio"
        download = service + "/v1/relatorios/entregas.csv?nome=anuncio.csv"
        exchange = service + "/v1/acesso/trocar-codigo?codigo="
        cases = [
            # name, document kind, what it moves the top to (or how many fetches), a sign-in asked
            ("a blob: document sends the top to the sign-in start", "blob", sign_in, True),
            ("a data: document sends the top to the sign-in start", "data", sign_in, True),
            ("a sandboxed data: frame sends the top to the sign-in start", "sandboxed", sign_in, True),
            ("a blob: document sends the top to a download", "blob", download, False),
            ("a blob: document sends the top to the exchange with its own code", "blob", None, False),
            ("a script fetches the exchange with its own code", "fetch exchange", None, False),
            ("a fetch of the panel's address answered with the sign-in start", "fetch", 1, False),
            ("the same fetch in a loop", "fetch", 25, False),
        ]
        for name, how, target, asks in cases:
            with self.subTest(name):
                self.fresh_run()
                if target is None:
                    target = exchange + self.service.issue_code()  # valid at the service: a working login CSRF
                self.service.cookieless_fetch_signs_in = True
                self.service.panel_extra_html = HIDDEN_FRAME.format(port=self.service.port)
                self.service.frame_html = advert(how, service, target, name)
                _, window = self.launch_and_wait_for_window()
                panel = self.service.wait_report(1, 30)[0]
                self.assertTrue(wait_for(lambda: any(n == {"anuncio": name} for n in self.service.notes), 15),
                                f"{name}: the advert never ran")
                time.sleep(2 + 0.25 * target if how == "fetch" else 4)
                self.assertEqual(self.opened_urls(), [], f"{name}: the browser was sent somewhere")
                self.assertFalse(os.path.exists(self.pending_record()), f"{name}: a pending sign-in was recorded")
                self.assertEqual(self.downloads(), [], f"{name}: a file was saved")
                self.assertEqual(self.service.exchanged_codes(), [], f"{name}: the window was signed in")
                self.assertEqual(len(self.service.reports), 1, f"{name}: the window left the panel")
                self.assert_panel_shown(window, panel, how)
                if not asks:
                    self.assertIsNone(self.notice(window), f"{name}: a notice for nothing")
                    continue
                # The window asks; the user's click in its notice starts the sign-in, certain now.
                self.assertTrue(wait_for(lambda: self.notice(window), 10), f"{name}: nothing asked the user")
                self.click_notice_action(window, closable=True)
                self.assertTrue(wait_for(lambda: self.opened_urls(), 10), f"{name}: the click started nothing")
                self.assertEqual(self.opened_urls(), [service + MARKED_START_PATH])
                self.assertTrue(os.path.exists(self.pending_record()), f"{name}: the click's sign-in is not pending")


class OneTimeCodes(AppTestCase):
    def test_a_crash_during_a_slow_exchange_sends_the_code_once_and_ends_on_the_panel(self):
        self.service.exchange_delay = 6
        app, window = self.launch_and_wait_for_window(extra_env={"ZODOZU_TEST_BROWSER_APP": APP})
        self.start_sign_in(window, self.service.wait_report(1, 30)[0])
        # The return link reaches the app and its window asks the service for the exchange.
        self.assertTrue(wait_for(lambda: self.service.exchanged_codes(), 20), "no exchange began")
        for pid in web_processes(app.process.pid):
            os.kill(pid, signal.SIGKILL)
        # The service answers the one exchange; the window goes to the panel, not to the exchange again.
        self.assertTrue(self.service.wait_report(2, 40)[1:], f"the window never reached the panel: {self.service.paths()}")
        time.sleep(8)  # long enough for a second exchange to have been asked and answered
        self.assertEqual(len(self.service.exchanged_codes()), 1, self.service.paths())
        self.assertIsNone(app.process.poll())


if __name__ == "__main__":
    unittest.main()
