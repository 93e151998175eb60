"""What a page asks of the window and what becomes of it beyond navigation: a failed load told
apart by its kind (a certificate, a server in trouble, a captive portal), a hung page, the end of a
download, and the permission table through the page's own requests and queries."""
import os
import signal
import ssl
import subprocess
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from harness import SHELL_WINDOW, TITLE, AppTestCase, wait_for, web_processes

SHELL_TITLE = "Janela do shell"


def click_notice_button(test, window):
    """Clicks the notice's action button, found on the row through the notice's middle by its
    lighter shade of the notice's dark (the close button beside it has none)."""
    left, right, row_y = test.notice(window)
    shot = test.display.screenshot(os.path.join(test.home, "button.png"))
    row = subprocess.run(["convert", shot, "-crop", f"{right - left}x1+{left}+{row_y}", "-depth", "8", "rgb:-"],
                         capture_output=True, timeout=30).stdout
    shade = [55 <= min(row[3 * i:3 * i + 3]) and max(row[3 * i:3 * i + 3]) < 110 for i in range(len(row) // 3)]
    runs, start = [], None
    for i, inside in enumerate(shade + [False]):
        if inside and start is None:
            start = i
        elif not inside and start is not None:
            if i - start >= 6:
                runs.append((start, i))
            start = None
    test.assertTrue(runs, "the notice has no button")
    x = left + (runs[0][0] + runs[-1][1]) // 2
    test.display.run("xdotool", "mousemove", "--sync", str(x), str(row_y), "click", "1")


class PrivateBus:
    """A D-Bus daemon of the test's own, standing for the session or the system bus."""

    def __init__(self, test, name):
        path = os.path.join(test.home, f"{name}-bus")
        self.address = f"unix:path={path}"
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--address={self.address}"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test.addCleanup(self.stop)
        if not wait_for(lambda: os.path.exists(path), 10):
            raise RuntimeError("the private bus did not start")

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


def has_owner(bus, name):
    asked = subprocess.run(["dbus-send", f"--bus={bus.address}", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                           capture_output=True, text=True)
    return "true" in asked.stdout


def start(test, command, env):
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop():
        process.terminate()
        process.wait(10)
    test.addCleanup(stop)
    return process


class TlsStandIn:
    """An HTTPS server whose certificate it made itself, which no trust store knows. It counts the
    connections made to it and the requests that got past the handshake."""

    def __init__(self, folder):
        cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.connections = 0
        self.requests = []
        stand_in = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                stand_in.requests.append(self.path)
                body = b"<!doctype html><p>pagina segura</p>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        class Server(ThreadingHTTPServer):
            daemon_threads = True

            def get_request(self):
                connection, address = self.socket.accept()
                stand_in.connections += 1
                return context.wrap_socket(connection, server_side=True), address

            def handle_error(self, request, client_address):
                pass  # a handshake the client broke off

        self.http = Server(("127.0.0.1", 0), Handler)
        self.origin = f"https://127.0.0.1:{self.http.server_address[1]}"
        threading.Thread(target=self.http.serve_forever, daemon=True).start()

    def stop(self):
        self.http.shutdown()
        self.http.server_close()


class FailedLoads(AppTestCase):
    def test_a_certificate_failure_is_said_and_the_page_never_shown_past_it(self):
        # The shell's own window: the app's policy keeps its window on the test service's plain HTTP.
        tls = TlsStandIn(self.home)
        self.addCleanup(tls.stop)
        self.launch(tls.origin + "/painel", executable=SHELL_WINDOW)
        window = wait_for(lambda: self.display.find_window(SHELL_TITLE), 20)
        self.assertTrue(window, "the shell's window did not appear")
        self.assertTrue(wait_for(lambda: self.notice(window), 15), "nothing said the certificate is not valid")
        connections = tls.connections
        time.sleep(10)  # a page that failed for want of a network is tried again by now (2, 4 and 8 s)
        self.assertEqual(tls.requests, [], "the page was asked for past the certificate")
        self.assertEqual(tls.connections, connections, "tried again by itself")
        click_notice_button(self, window)
        self.assertTrue(wait_for(lambda: tls.connections > connections, 10), "the button did not try again")
        self.assertTrue(wait_for(lambda: self.notice(window), 10), "the second failure said nothing")
        self.assertEqual(tls.requests, [])

    def test_a_server_error_is_said_over_its_page_and_tried_again_only_on_the_users_click(self):
        self.service.panel_status = 503
        _, window = self.launch_and_wait_for_window()
        panel_asked = lambda: self.service.paths().count("/zodozu/")
        self.assertTrue(wait_for(panel_asked, 20), "the panel was never asked for")
        self.assertTrue(wait_for(lambda: self.notice(window), 10), "nothing said the server failed")
        time.sleep(8)
        self.assertEqual(panel_asked(), 1, "tried again by itself")
        self.service.panel_status = 200
        click_notice_button(self, window)
        self.assertTrue(self.service.wait_report(1, 20), "the button did not bring the panel")
        self.assertTrue(wait_for(lambda: not self.notice(window), 5), "the notice stayed over the panel")


class CaptivePortal(AppTestCase):
    """NetworkManager's word on the network, from a stand-in of its D-Bus service (python3-dbusmock's
    template) on a private system bus, where GIO's network monitor finds it."""

    def network_manager(self, connectivity):
        bus = PrivateBus(self, "system")
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=bus.address)
        start(self, ["/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "networkmanager"], env)
        self.assertTrue(wait_for(lambda: has_owner(bus, "org.freedesktop.NetworkManager"), 10))
        # Set through the mock's own method: a template parameter would arrive with the wrong type.
        self.set_connectivity(bus, connectivity)
        return bus

    def set_connectivity(self, bus, connectivity):
        subprocess.run(["dbus-send", f"--bus={bus.address}", "--print-reply", "--dest=org.freedesktop.NetworkManager",
                        "/org/freedesktop", "org.freedesktop.DBus.Mock.SetConnectivity", f"uint32:{connectivity}"],
                       check=True, capture_output=True)

    def test_behind_a_portal_the_browser_opens_its_sign_in_and_the_panel_comes_once_the_network_is_whole(self):
        bus = self.network_manager(connectivity=2)  # NM_CONNECTIVITY_PORTAL
        self.service.stop()  # the portal holds every connection back
        _, window = self.launch_and_wait_for_window(extra_env={"DBUS_SYSTEM_BUS_ADDRESS": bus.address})
        self.assertTrue(wait_for(lambda: self.notice(window), 20), "nothing said the network wants a sign-in")
        click_notice_button(self, window)
        self.assertTrue(wait_for(lambda: self.opened_urls(), 10), "the portal's sign-in did not reach the browser")
        self.assertEqual(self.opened_urls(), [self.service.origin.rsplit(":", 1)[0] + "/"])
        time.sleep(8)  # a page that failed for want of a network is tried again by now (2, 4 and 8 s)
        self.service = type(self.service)(self.service.port).start()
        self.addCleanup(self.service.stop)
        self.assertEqual(self.service.wait_report(1, 1), [], "tried again by itself")
        self.set_connectivity(bus, 4)  # signed in: NM_CONNECTIVITY_FULL
        self.assertTrue(self.service.wait_report(1, 15), "the panel did not come once the network was whole")
        self.assertTrue(wait_for(lambda: not self.notice(window), 5), "the notice stayed over the panel")


class HungPage(AppTestCase):
    def test_a_hung_page_is_offered_a_reload_that_brings_it_back(self):
        app, window = self.launch_and_wait_for_window()
        panel = self.service.wait_report(1, 30)[0]
        time.sleep(2)  # not while WebKit is still starting its spare process (see test_no_dead_ends)
        hung = web_processes(app.process.pid)
        for pid in hung:
            os.kill(pid, signal.SIGSTOP)
        self.addCleanup(lambda: [os.kill(p, signal.SIGCONT) for p in hung if os.path.exists(f"/proc/{p}")])
        # WebKit finds the page unresponsive when it waits in vain for an answer, as to a key press.
        self.click_in_page(window, panel, {"x": 0, "y": panel["height"] * 0.8, "width": panel["width"], "height": 0})
        self.display.run("xdotool", "key", "a")
        self.assertTrue(wait_for(lambda: self.notice(window), 20), "nothing said the page stopped answering")
        click_notice_button(self, window)
        self.assertTrue(self.service.wait_report(2, 30)[1:], "the reload did not bring the panel back")
        self.assertTrue(wait_for(lambda: not self.notice(window), 5), "the notice stayed over the panel")
        self.assertIsNone(app.process.poll())


# The panel asks for a report, and for one the server does not have.
DOWNLOADS = """<script>
const get = (href) => { const a = document.createElement("a"); a.href = href; document.body.append(a); a.click(); };
setTimeout(() => get("/v1/relatorios/entregas.csv?nome=entregas-de-hoje.csv"), 500);
</script>"""


class Downloads(AppTestCase):
    def register_file_manager(self):
        """The stand-in browser also stands in for the file manager: it records the folder it is
        asked to show."""
        data, config = os.path.join(self.home, "data"), os.path.join(self.home, "config")
        os.makedirs(os.path.join(data, "applications"), exist_ok=True)
        os.makedirs(config, exist_ok=True)
        browser = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake-browser")
        with open(os.path.join(data, "applications", "zodozu-test-files.desktop"), "w", encoding="utf-8") as entry:
            entry.write(f"[Desktop Entry]\nType=Application\nName=Arquivos\nExec={browser} %u\n"
                        "MimeType=inode/directory;\n")
        return "inode/directory=zodozu-test-files.desktop\n"

    def test_a_finished_download_says_so_and_shows_its_folder(self):
        self.service.panel_extra_html = DOWNLOADS
        default = self.register_file_manager()
        app, window = self.launch_and_wait_for_window()
        with open(os.path.join(self.home, "config", "mimeapps.list"), "a", encoding="utf-8") as defaults:
            defaults.write(default)
        folder = os.path.join(self.home, "Downloads")
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(folder, "entregas-de-hoje.csv")), 30))
        self.assertTrue(wait_for(lambda: self.notice(window), 10), "nothing said the download finished")
        click_notice_button(self, window)
        self.assertTrue(wait_for(lambda: self.opened_urls(), 10), "the folder was not shown")
        self.assertEqual(self.opened_urls(), [folder])  # xdg-open hands a local folder over as a path
        self.assertTrue(wait_for(lambda: not self.notice(window), 5))

    def test_a_failed_download_says_so(self):
        # Nowhere to save: the downloads folder is a file.
        with open(os.path.join(self.home, "Downloads"), "w", encoding="utf-8") as blocker:
            blocker.write("not a folder\n")
        self.service.panel_extra_html = DOWNLOADS
        _, window = self.launch_and_wait_for_window()
        self.assertTrue(wait_for(lambda: self.service.downloads_served, 30), "the download was not asked for")
        self.assertTrue(wait_for(lambda: self.notice(window), 10), "nothing said the download failed")


# What the panel and a frame of another site ask, and what they are told; each posts it to /nota.
PERMISSION_QUERIES = """
const names = ["notifications", "geolocation", "camera", "microphone", "screen-wake-lock"];
const query = async () => Object.fromEntries(await Promise.all(names.map(async (name) =>
  [name, await navigator.permissions.query({name}).then((status) => status.state, (e) => "erro")])));
const position = () => new Promise((done) =>
  navigator.geolocation.getCurrentPosition(() => done("concedida"), (e) => done("erro " + e.code)));
const note = (what) => fetch("/nota", {method: "POST", body: JSON.stringify(what)});
"""
PANEL_ASKS = ("<iframe src='http://localhost:{port}/anuncio' style='width:300px;height:100px;border:0'></iframe>"
              "<script>" + PERMISSION_QUERIES + """
(async () => {
  const before = await query();
  const geolocation = await position();
  const after = await query();
  const notification = Notification.permission;
  if (notification === "granted") {
    const shown = new Notification("Novo pedido", {body: "Pedido 42 chegou"});
    shown.onclick = () => note({quem: "painel", clicada: true});
  }
  note({quem: "painel", before, geolocation, after, notification});
})();
</script>""")
FRAME_ASKS = "<script>" + PERMISSION_QUERIES + """
(async () => {
  const before = await query();
  const geolocation = await position();
  const asked = await Notification.requestPermission();
  const shown = new Notification("Anúncio", {body: "Clique aqui"});
  const notification = await new Promise((done) => { shown.onshow = () => done("mostrada");
                                                     shown.onerror = () => done("recusada"); });
  note({quem: "anuncio", before, geolocation, asked, notification});
})();
</script>"""


class Permissions(AppTestCase):
    """The permission table through the page's own queries and requests, with the desktop's real
    notification service (Debian's dunst, on the test's display and a private session bus)."""

    def notification_service(self):
        bus = PrivateBus(self, "session")
        config = os.path.join(self.home, "dunstrc")
        with open(config, "w", encoding="utf-8") as settings:
            settings.write("[global]\n    mouse_left_click = do_action, close_current\n"
                           "[urgency_normal]\n    timeout = 0\n")
        start(self, ["dunst", "-conf", config], dict(self.display.env, DBUS_SESSION_BUS_ADDRESS=bus.address))
        # Before the app asks: the bus would otherwise start a dunst of its own, with its defaults.
        self.assertTrue(wait_for(lambda: has_owner(bus, "org.freedesktop.Notifications"), 10))
        return bus

    def notes_of(self, who, count=1):
        wait_for(lambda: len([n for n in self.service.notes if n.get("quem") == who]) >= count, 30)
        return [n for n in self.service.notes if n.get("quem") == who]

    def test_the_panel_is_granted_what_the_table_says_a_frame_nothing_and_its_notification_leads_back(self):
        bus = self.notification_service()
        self.service.panel_extra_html = PANEL_ASKS.replace("{port}", str(self.service.port))
        self.service.frame_html = FRAME_ASKS
        _, window = self.launch_and_wait_for_window(extra_env={"DBUS_SESSION_BUS_ADDRESS": bus.address})

        panel = self.notes_of("painel")
        self.assertTrue(panel, f"the panel said nothing: {self.service.notes}")
        panel = panel[0]
        self.assertEqual(panel["notification"], "granted")
        self.assertEqual(panel["before"]["notifications"], "granted")
        self.assertEqual(panel["before"]["screen-wake-lock"], "granted")
        # Refused at once; WebKit itself reports "prompt" for a refused kind until the page has asked.
        self.assertEqual(panel["geolocation"], "erro 1")
        self.assertEqual(panel["after"]["geolocation"], "denied")
        for name in ("geolocation", "camera", "microphone"):
            self.assertIn(panel["before"][name], ("prompt", "denied"), name)

        frame = self.notes_of("anuncio")
        self.assertTrue(frame, f"the frame said nothing: {self.service.notes}")
        frame = frame[0]
        self.assertEqual(frame["geolocation"], "erro 1")
        self.assertEqual((frame["asked"], frame["notification"]), ("denied", "recusada"))

        dunst = lambda: self.display.run("xdotool", "search", "--onlyvisible", "--class", "dunst")
        self.assertTrue(wait_for(dunst, 10), "the desktop shows no notification")
        count = subprocess.run(["dunstctl", "count", "displayed"], capture_output=True, text=True,
                               env=dict(self.display.env, DBUS_SESSION_BUS_ADDRESS=bus.address)).stdout.strip()
        self.assertEqual(count, "1", "the frame's notification was shown too")

        other = self.display.other_window()
        self.addCleanup(other.kill)
        self.assertTrue(wait_for(lambda: self.display.active_window_name() != TITLE, 5))
        bubble = dunst().splitlines()[0]
        x, y, width, height = self.display.geometry(bubble)
        self.display.run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1")
        self.assertTrue(wait_for(lambda: self.display.active_window_name() == TITLE, 10),
                        "a click on the notification did not bring the window forward")
        self.assertTrue(self.notes_of("painel", 2)[1:], "the panel did not hear of the click")


if __name__ == "__main__":
    unittest.main()
