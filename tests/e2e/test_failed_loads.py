"""A failed load told apart by its kind: a certificate, a server in trouble, a captive portal; and a
hung page. Only a page that failed for want of a network is tried again by itself."""
import os
import signal
import ssl
import subprocess
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from desktop_services import PrivateBus, click_notice_button, has_owner, start
from harness import SHELL_WINDOW, AppTestCase, accessible_tree, wait_for, web_processes

SHELL_TITLE = "Janela do shell"
CERTIFICATE_NOTICE = "Certificado inválido: a página não foi aberta."  # helpers/shell_window.cpp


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
                # The handshake happens in the connection's own thread, on its first read: done here,
                # it would hold back the count of a connection the engine opened beside the first.
                return context.wrap_socket(connection, server_side=True, do_handshake_on_connect=False), address

            def handle_error(self, request, client_address):
                pass  # a handshake the client broke off

        self.http = Server(("127.0.0.1", 0), Handler)
        self.origin = f"https://127.0.0.1:{self.http.server_address[1]}"
        threading.Thread(target=self.http.serve_forever, daemon=True).start()

    def stop(self):
        self.http.shutdown()
        self.http.server_close()


def alert_names(bus, application):
    """What a screen reader announces of the application: its alerts' names ("notification" in some
    versions of AT-SPI); none while it is not on the bus."""
    tree = accessible_tree(bus.env, application)
    return [n["name"] for n in tree if n["role"] in ("alert", "notification")] if isinstance(tree, list) else []


class FailedLoads(AppTestCase):
    def test_a_certificate_failure_is_said_and_the_page_never_shown_past_it(self):
        # The shell's own window: the app's policy keeps its window on the test service's plain HTTP.
        tls = TlsStandIn(self.home)
        self.addCleanup(tls.stop)
        bus = self.start_session_bus()  # the notice read as a screen reader reads it: which one it is
        self.launch(tls.origin + "/painel", program=SHELL_WINDOW)
        window = wait_for(lambda: self.display.find_window(SHELL_TITLE), 20)
        self.assertTrue(window, "the shell's window did not appear")
        self.assertTrue(wait_for(lambda: self.notice(window), 15), "nothing said the certificate is not valid")
        self.assertEqual(wait_for(lambda: alert_names(bus, "shell-window"), 20), [CERTIFICATE_NOTICE],
                         "the notice is not the certificate's")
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



if __name__ == "__main__":
    unittest.main()
