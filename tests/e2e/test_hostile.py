"""Hostile input from outside the process: the hand-over socket under a flood of bad peers, and a
page that floods the bridge."""
import os
import socket
import threading
import time
import unittest

from harness import APP, TITLE, AppTestCase, wait_for

# A remote page that throws everything at the bridge in a bounded loop, then reports the outcomes.
FLOOD = """<script>
(async () => {
  const bridge = window.zodozu;
  const calls = [];
  const big = "x".repeat(1 << 20);
  for (let i = 0; i < 3000; i++) {
    const kind = i % 6;
    const call =
      kind === 0 ? () => bridge.invoke("unknown.op" + i, {}) :
      kind === 1 ? () => bridge.invoke("app.version", "not an object") :
      kind === 2 ? () => bridge.invoke(12345, [1, 2, 3]) :
      kind === 3 ? () => bridge.invoke("opener.open_url", {url: {deep: [null]}}) :
      kind === 4 ? () => bridge.invoke(big.slice(0, 1000 + i), {big}) :
                   () => bridge.invoke("window.title");
    calls.push(Promise.resolve().then(call).then(() => "resolved", (e) => typeof e === "string" ? "refused" : "odd"));
  }
  const outcomes = await Promise.all(calls);
  const counts = {};
  for (const o of outcomes) counts[o] = (counts[o] || 0) + 1;
  await fetch("/report", {method: "POST", headers: {"Content-Type": "application/json"},
                          body: JSON.stringify({flood: counts})});
})();
</script>"""


# The panel asks for the same file twice.
TWO_DOWNLOADS = """<script>
const fetchReport = () => { const a = document.createElement("a"); a.href = "/v1/relatorios/entregas.csv";
                            document.body.append(a); a.click(); };
setTimeout(fetchReport, 500);
setTimeout(fetchReport, 2500);
</script>"""


# The panel asks for files by name, one after another.
def downloads_named(*names):
    links = ", ".join('"/v1/relatorios/entregas.csv?nome=' + name + '"' for name in names)
    return f"""<script>
[{links}].forEach((href, i) => setTimeout(() => {{
  const a = document.createElement("a"); a.href = href; document.body.append(a); a.click(); }}, 500 + 1500 * i));
</script>"""


# A frame of another origin that asks for a file on its own, and offers a link to click.
FRAME_DOWNLOADS = """<!doctype html><body style="margin:0">
<a id="link" href="/v1/relatorios/entregas.csv?nome=clicado.csv"
   style="display:block;width:400px;height:300px;background:#0a0">baixar</a>
<script>
for (const [name, delay] of [["sozinho.csv", 300], ["sozinho-2.csv", 1200]])
  setTimeout(() => { const a = document.createElement("a");
                     a.href = "/v1/relatorios/entregas.csv?nome=" + name; document.body.append(a); a.click(); }, delay);
setTimeout(() => { const a = document.createElement("a"); a.download = "baixado.csv";
                   a.href = "/v1/relatorios/entregas.csv?nome=baixado.csv"; document.body.append(a); a.click(); }, 2000);
</script></body>"""


# A panel that asks for the print window by itself, and offers a button that asks for it.
PRINTS = """<button id="imprimir" onclick="print()"
  style="position:fixed;left:0;top:60%;width:100%;height:40%">Imprimir</button>
<script>setTimeout(() => print(), 300); setTimeout(() => print(), 2000);</script>"""


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def send(path, payload):
    """One connection to `path`: write `payload` (None: nothing) and close; a refused write is fine."""
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
            client.settimeout(10)
            client.connect(path)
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
            send(self.socket_path, b"\xff" + garbage[i % len(garbage)])
        for _ in range(4):  # several megabytes each: refused past the size limit
            send(self.socket_path, b"a" * (4 << 20))
        threads = [threading.Thread(target=send, args=(self.socket_path, b"\xfe\xfe")) for _ in range(200)]
        for thread in threads:  # many at once
            thread.start()
        for thread in threads:
            thread.join(30)

        self.assertIsNone(app.process.poll(), "the app died under the flood")
        self.assertNotEqual(self.display.active_window_name(), TITLE, "bad hand-overs must not focus")
        for _ in range(1000):  # opened and dropped without a byte: an empty hand-over, which focuses
            send(self.socket_path, None)
        self.assertIsNone(app.process.poll(), "the app died under the flood")
        self.assertEqual(self.launch().wait(30), 0)
        self.assertTrue(wait_for(lambda: self.display.active_window_name() == TITLE, 10),
                        "a normal second launch no longer brings the window forward")
        time.sleep(1)
        self.assertLess(rss_kb(app.process.pid) - before, 64 * 1024, "memory grew with the flood")


class HostilePages(AppTestCase):
    def test_a_page_flooding_the_bridge_gets_refusals_and_the_app_stays_responsive(self):
        self.service.panel_extra_html = FLOOD
        app, window = self.launch_and_wait_for_window()
        flood = wait_for(lambda: [r for r in self.service.wait_report(1, 1) if "flood" in r], 120)
        self.assertTrue(flood, "the flood never finished")
        self.assertEqual(flood[0]["flood"], {"refused": 3000})
        self.assertEqual(self.opened_urls(), [])

        # Still responsive: a sign-in started and returning through the scheme loads and focuses.
        self.service.panel_extra_html = ""
        # Refused calls are answered before their arguments are read, so the flood may end before
        # the panel's own report comes.
        panel = wait_for(lambda: next((r for r in self.service.reports if r.get("link")), None), 10)
        self.start_sign_in(window, panel)
        other = self.display.other_window()
        self.addCleanup(other.kill)
        wait_for(lambda: self.display.active_window_name() != TITLE, 5)
        code = self.service.issue_code()
        self.hand_over(b"/tmp\0\0" + APP.encode() + b"\0zunivela-painel://auth?codigo=" + code.encode())
        signed_in = wait_for(lambda: [r for r in self.service.reports if r.get("signedIn")], 30)
        self.assertTrue(signed_in, "the exchange did not load after the flood")
        self.assertTrue(wait_for(lambda: self.display.active_window_name() == TITLE, 10))
        self.assertIsNone(app.process.poll())

    def test_a_page_opens_the_print_window_only_for_the_users_click(self):
        self.service.panel_extra_html = PRINTS
        _, window = self.launch_and_wait_for_window()
        self.assertTrue(wait_for(lambda: "/zodozu/" in self.service.paths(), 30), "the panel was not asked for")
        print_window = lambda: self.display.find_window("^Print$")
        time.sleep(4)  # the page's own requests are over
        self.assertIsNone(print_window(), "the page opened the print window by itself")
        panel = self.service.wait_report(1, 30)[0]
        self.click_in_page(window, panel, {"x": 0, "y": panel["height"] * 0.8, "width": panel["width"], "height": 0})
        self.assertTrue(wait_for(print_window, 10), "the user's click did not open the print window")

    def test_downloads_stay_in_the_downloads_folder_and_never_overwrite(self):
        self.service.panel_extra_html = TWO_DOWNLOADS
        self.launch_and_wait_for_window()
        folder = os.path.join(self.home, "Downloads")
        names = lambda: sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        wait_for(lambda: len(names()) == 2 and self.service.downloads_served == 2, 40)
        self.assertEqual(names(), ["entregas 2.csv", "entregas.csv"])
        contents = set()
        for name in names():
            with open(os.path.join(folder, name), encoding="utf-8") as saved:
                contents.add(saved.read())
        self.assertEqual(contents, {"entrega,estado\n1,pronta\n", "entrega,estado\n2,pronta\n"})
        # "../../entregas.csv" from the downloads folder would have landed beside the home folder.
        for outside in (self.home, os.path.dirname(self.home)):
            self.assertFalse(os.path.exists(os.path.join(outside, "entregas.csv")), outside)

    def test_long_names_and_links_that_lead_nowhere_still_land(self):
        folder = os.path.join(self.home, "Downloads")
        os.makedirs(folder)
        os.symlink(os.path.join(self.home, "fora.csv"), os.path.join(folder, "entregas.csv"))
        long_name = "r" * 246 + ".csv"  # 250 bytes: no room for WebKit's temporary suffix
        self.service.panel_extra_html = downloads_named("entregas.csv", long_name, long_name)
        self.launch_and_wait_for_window()
        names = lambda: sorted(name for name in os.listdir(folder) if not name.endswith(".wkdownload"))
        wait_for(lambda: len(names()) == 4 and self.service.downloads_served == 3, 40)
        self.assertEqual(names(), sorted(["entregas.csv", "entregas 2.csv", "r" * 240 + ".csv", "r" * 238 + " 2.csv"]))
        self.assertTrue(os.path.islink(os.path.join(folder, "entregas.csv")))
        self.assertFalse(os.path.exists(os.path.join(self.home, "fora.csv")), "the download followed the link")

    def test_a_link_planted_at_the_temporary_name_is_not_followed(self):
        folder = os.path.join(self.home, "Downloads")
        os.makedirs(folder)
        target = os.path.join(self.home, "alvo.txt")
        with open(target, "w", encoding="utf-8") as kept:
            kept.write("intacto\n")
        os.symlink(target, os.path.join(folder, "entregas.csv.wkdownload"))
        self.service.panel_extra_html = downloads_named("entregas.csv")
        self.launch_and_wait_for_window()
        saved = lambda: sorted(name for name in os.listdir(folder) if not name.endswith(".wkdownload"))
        wait_for(lambda: saved() and self.service.downloads_served == 1, 40)
        with open(target, encoding="utf-8") as kept:
            self.assertEqual(kept.read(), "intacto\n", "the download followed the planted link")
        self.assertEqual(saved(), ["entregas 2.csv"])
        self.assertTrue(os.path.islink(os.path.join(folder, "entregas.csv.wkdownload")))

    def test_a_frame_downloads_only_what_the_user_clicks(self):
        frame_origin = f"http://localhost:{self.service.port}"  # another origin than the panel's
        self.service.frame_html = FRAME_DOWNLOADS
        self.service.panel_extra_html = (
            f'<iframe src="{frame_origin}/anuncio" style="position:fixed;left:0;top:0;width:400px;height:300px;'
            'border:0"></iframe>'
            # The page itself may still save on its own.
            '<script>setTimeout(() => { const a = document.createElement("a"); a.download = "pagina.csv";'
            ' a.href = "/v1/relatorios/entregas.csv?nome=pagina.csv"; document.body.append(a); a.click(); }, 2500)'
            '</script>')
        _, window = self.launch_and_wait_for_window()
        self.service.wait_report(1, 30)
        folder = os.path.join(self.home, "Downloads")
        names = lambda: sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        time.sleep(4)  # the frame's own attempts are over
        self.assertEqual(names(), ["pagina.csv"], "a frame saved files without a click, or the page could not")

        x, y, _, height = self.display.geometry(window)
        page_top = y + height - 800  # below the menu bar
        self.display.run("xdotool", "mousemove", str(x + 200), str(page_top + 150), "click", "1")
        self.assertTrue(wait_for(lambda: names() == ["clicado.csv", "pagina.csv"], 20), names())


if __name__ == "__main__":
    unittest.main()
