"""Sign-in edges in a real window: a home folder that cannot take the pending sign-in, and browser
launches of different kinds close together."""
import errno
import os
import subprocess
import unittest
import urllib.parse

from harness import APP, CONFIG, AppTestCase, hand_over, unavailable, wait_for

# A link of the panel that opens a new window (an advert, say), filling the lower part of the panel.
ADVERT_LINK = ('<a id="anuncio" target="_blank" href="https://anuncio.example/promo" '
               'style="position:fixed;left:0;top:60%;width:100%;height:40%;display:block;background:#ddd">Promo</a>')


def hand_over_code(socket_path, code):
    link = "zunivela-painel://auth?" + urllib.parse.urlencode({"codigo": code})
    hand_over(socket_path, b"/tmp\0\0" + APP.encode() + b"\0" + link.encode())


def fill(folder):
    """Writes into `folder` until its file system has no room left."""
    with open(os.path.join(folder, "enchimento"), "wb") as out:
        try:
            while True:
                out.write(b"\0" * 65536)
                out.flush()
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise


class SignInEdges(AppTestCase):
    def page_point(self, window, panel, x, y):
        left, top, width, height = self.display.geometry(window)
        return str(int(left + width - panel["width"] + x)), str(int(top + height - panel["height"] + y))

    def test_an_advert_clicked_just_before_does_not_use_up_the_sign_in(self):
        self.service.panel_extra_html = ADVERT_LINK
        _, window = self.launch_and_wait_for_window()
        panel = self.service.wait_report(1, 30)[0]
        link = panel["link"]
        advert = self.page_point(window, panel, panel["width"] / 2, panel["height"] * 0.8)
        sign_in = self.page_point(window, panel, link["x"] + link["width"] / 2, link["y"] + link["height"] / 2)
        # Both clicks in one go, well within a second.
        self.display.run("xdotool", "mousemove", "--sync", *advert, "click", "1",
                         "mousemove", "--sync", *sign_in, "click", "1")
        self.assertTrue(wait_for(lambda: len(self.opened_urls()) >= 2, 10),
                        f"only {self.opened_urls()} reached the browser")
        self.assertEqual(sorted(self.opened_urls()),
                         sorted(["https://anuncio.example/promo",
                                 self.service.origin + "/v1/acesso/google?volta=zodozu-desktop#inicio"]))

    def test_a_sign_in_started_where_nothing_can_be_written_still_completes(self):
        if os.geteuid() != 0:
            unavailable(self, "mounting a small file system for the home folder needs root")
        data = os.path.join(self.home, "data", CONFIG["identifier"])
        pending = os.path.join(data, "pending-sign-in")
        for kind in ("full disk", "read-only home"):
            with self.subTest(kind):
                os.makedirs(data, exist_ok=True)
                options = "size=16m,mode=0700" + (",ro" if kind == "read-only home" else "")
                subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", data], check=True)
                self.addCleanup(subprocess.run, ["umount", "--lazy", data], stderr=subprocess.DEVNULL)
                app, window = self.launch_and_wait_for_window()
                panel = self.service.wait_report(len(self.service.reports) + 1, 30)[-1]
                if kind == "full disk":
                    fill(data)
                self.start_sign_in(window, panel)
                self.assertFalse(os.path.exists(pending + ".new"), "a partial record was left behind")
                self.assertFalse(os.path.exists(pending))
                code = self.service.issue_code()
                hand_over_code(self.socket_path, code)
                self.assertTrue(wait_for(lambda: code in self.service.exchanged_codes(), 15),
                                "the code of the sign-in this run started was dropped")
                app.stop()
                # WebKit's network process, which holds the data folder, ends a moment after the app.
                umount = lambda: subprocess.run(["umount", data], stderr=subprocess.DEVNULL).returncode == 0
                self.assertTrue(wait_for(umount, 15), "something still holds the data folder after the app ended")

    def test_fifos_in_place_of_the_kept_files_neither_stop_the_start_nor_freeze_the_window(self):
        # Opening a FIFO for reading waits for a writer: the start reads the page zoom, and a code
        # link reads the pending sign-in, both on the main thread.
        data = os.path.join(self.home, "data", CONFIG["identifier"])
        os.makedirs(data, mode=0o700)
        for name in ("page-zoom", "pending-sign-in"):
            os.mkfifo(os.path.join(data, name), 0o600)
        app, _ = self.launch_and_wait_for_window()
        self.service.wait_report(1, 30)
        code = self.service.issue_code()
        hand_over_code(self.socket_path, code)
        # Taking the link in uses the record up, whatever it was.
        pending = os.path.join(data, "pending-sign-in")
        self.assertTrue(wait_for(lambda: not os.path.lexists(pending), 15), "the code link was never taken in")
        self.display.run("xdotool", "key", "ctrl+q")
        try:
            status = app.wait(15)
        except subprocess.TimeoutExpired:
            self.fail("the window froze after the code link: Ctrl+Q did nothing")
        self.assertEqual(status, 0)
        self.assertNotIn(code, self.service.exchanged_codes(), "a FIFO counted as a sign-in this app started")


if __name__ == "__main__":
    unittest.main()
