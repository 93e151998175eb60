#!/usr/bin/env python3
"""A local stand-in for the delivery service: the control panel at /zodozu/, the Google sign-in
start that answers the desktop's return marker with a one-time code on the app's URL scheme,
and the code exchange that signs the web view in with a cookie.

Run alone:  python3 tests/standin/service.py --port 47310
"""
import argparse
import html
import json
import secrets
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SCHEME = "zunivela-painel"
SESSION_COOKIE = "sessao"

PANEL = """<!doctype html>
<html lang="pt-BR"><head><meta charset="utf-8"><title>Painel Zunivela</title>
<style>
 body{{margin:0;font-family:system-ui,sans-serif;background:#F6F6F7;color:#141414}}
 header{{background:#E85D26;color:#fff;padding:18px 28px;font-weight:800;font-size:20px}}
 main{{padding:28px}} .card{{background:#fff;border-radius:12px;padding:24px;max-width:520px;box-shadow:0 2px 8px #0001}}
 a.google{{display:inline-block;margin-top:12px;padding:10px 16px;border:1px solid #ccc;border-radius:8px;color:#141414;text-decoration:none}}
 #estado{{font-size:18px}}
</style></head>
<body><header>Zunivela · Painel de controle</header>
<main><div class="card">
 <div id="estado" data-signed-in="{signed_in}">{state}</div>
 {action}
 <p><input id="campo" value="texto de teste" aria-label="campo"></p>
</div>{extra}</main>
<script>
 const stored = localStorage.getItem("visitas");
 localStorage.setItem("visitas", String(Number(stored || 0) + 1));
 // Whether sound may start without a gesture: a fresh audio context should be running.
 const audio = (() => {{ try {{ return new AudioContext(); }} catch (e) {{ return null; }} }})();
 setTimeout(() => fetch("/report", {{method: "POST", headers: {{"Content-Type": "application/json"}}, body: JSON.stringify({{
   audio: audio ? audio.state : "none",
   width: innerWidth, height: innerHeight, signedIn: {signed_in_js}, stored, title: document.title,
   href: location.href, historyLength: history.length,
   link: document.getElementById("google")?.getBoundingClientRect() || null}})}}), 300);
</script></body></html>"""


class Service:
    def __init__(self, port=0, host="127.0.0.1"):
        self.codes = set()
        self.sessions = set()
        self.requests = []  # (method, path with query, cookie header)
        self.cache_controls = []  # (path with query, the request's Cache-Control header or None)
        self.reports = []
        self.panel_extra_html = ""  # tests may add markup to the panel
        self.frame_html = ""  # served at /anuncio: a page of someone else's, e.g. an advert in a frame
        self.panel_delay = 0.0  # seconds the panel takes to answer, for tests
        self.panel_status = 200  # the panel's HTTP status: a server in trouble answers 500 or more
        self.session_required = False  # the panel sends a visitor without a session to the sign-in start
        self.exchanges_expired = 0  # this many exchanges find their code expired and start a sign-in again
        self.unstable_up = False  # /instavel/ drops every connection until this is set
        self.exchange_delay = 0.0  # seconds the code exchange takes to answer
        # A script's request for the panel without the visitor's cookies (a fetch with credentials
        # omitted) is answered as an expired session is: with the sign-in start.
        self.cookieless_fetch_signs_in = False
        self.notes = []  # what pages post to /nota, decoded
        self.downloads_served = 0
        self.frames = []  # (time received, the page's frame count), from the frame counter
        self.signal = threading.Event()  # answers every request to /sinal once a test sets it
        self.lock = threading.Lock()
        self.report_event = threading.Condition(self.lock)
        service = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                service._handle(self)

            def do_POST(self):
                service._handle(self)

        self.server = ThreadingHTTPServer((host, port), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.origin = f"http://{host}:{self.port}"
        self.thread = None

    # -- lifecycle
    def start(self):
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        return self

    def stop(self):
        self.server.shutdown()
        self.server.server_close()

    # -- for tests
    def issue_code(self, code=None):
        code = code if code is not None else secrets.token_urlsafe(12)
        with self.lock:
            self.codes.add(code)
        return code

    def wait_report(self, count, timeout):
        """Waits until `count` panel reports have arrived; returns them all."""
        with self.report_event:
            self.report_event.wait_for(lambda: len(self.reports) >= count, timeout)
            return list(self.reports)

    FRAME_COUNTER = """<div id="quadros" style="font-size:40px">0</div><script>
 let quadros = 0;
 (function frame() { quadros++; document.getElementById("quadros").textContent = quadros;
   requestAnimationFrame(frame); })();
 setInterval(() => fetch("/frames", {method: "POST", body: String(quadros)}), 200);
</script>"""

    def wait_notes(self, count, timeout):
        """Waits until pages have posted `count` notes to /nota; returns them all."""
        with self.report_event:
            self.report_event.wait_for(lambda: len(self.notes) >= count, timeout)
            return list(self.notes)

    def frames_between(self, start, end):
        """How far the page's frame counter moved between two moments (time.monotonic())."""
        with self.lock:
            counts = [count for at, count in self.frames if start <= at <= end]
        return counts[-1] - counts[0] if len(counts) > 1 else 0

    def exchanged_codes(self):
        """The codes the web view brought to the exchange, as the service decodes them."""
        codes = []
        for path in self.paths():
            url = urllib.parse.urlsplit(path)
            if url.path == "/v1/acesso/trocar-codigo":
                codes.append((urllib.parse.parse_qs(url.query, keep_blank_values=True).get("codigo") or [None])[0])
        return codes

    def paths(self):
        with self.lock:
            return [path for _, path, _ in self.requests]

    # -- HTTP
    def _signed_in(self, handler):
        cookies = {}
        for part in (handler.headers.get("Cookie") or "").split(";"):
            name, _, value = part.strip().partition("=")
            cookies[name] = value
        with self.lock:
            return cookies.get(SESSION_COOKIE) in self.sessions

    def _handle(self, h):
        url = urllib.parse.urlsplit(h.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        with self.lock:
            self.requests.append((h.command, h.path, h.headers.get("Cookie") or ""))
            self.cache_controls.append((h.path, h.headers.get("Cache-Control")))
        if h.command == "POST" and url.path == "/report":
            body = h.rfile.read(int(h.headers.get("Content-Length") or 0))
            with self.report_event:
                self.reports.append(json.loads(body or b"{}"))
                self.report_event.notify_all()
            return self._send(h, 204)
        if h.command == "POST" and url.path == "/frames":
            count = int(h.rfile.read(int(h.headers.get("Content-Length") or 0)) or 0)
            with self.lock:
                self.frames.append((time.monotonic(), count))
            return self._send(h, 204)
        if h.command == "POST" and url.path == "/nota":
            body = h.rfile.read(int(h.headers.get("Content-Length") or 0))
            with self.report_event:
                self.notes.append(json.loads(body or b"null"))
                self.report_event.notify_all()
            return self._send(h, 204)
        if url.path == "/sinal":
            # A page that waits for the test's word with fetch("/sinal"), doing nothing meanwhile.
            self.signal.wait(300)
            return self._send(h, 204)
        if url.path.startswith("/instavel/"):
            return self._unstable(h)
        if url.path == "/zodozu/":
            cookieless_fetch = h.headers.get("Sec-Fetch-Dest") == "empty" and not h.headers.get("Cookie")
            if (self.session_required and not self._signed_in(h)) or (self.cookieless_fetch_signs_in
                                                                      and cookieless_fetch):
                # An expired session: the service starts the sign-in itself.
                return self._send(h, 302, headers={"Location": "/v1/acesso/google?origem=sessao"})
            return self._panel(h)
        if url.path == "/v1/acesso/google":
            return self._sign_in_start(h, query)
        if url.path == "/v1/acesso/trocar-codigo":
            return self._exchange(h, query)
        if url.path == "/anuncio":
            return self._send(h, 200, "text/html; charset=utf-8", self.frame_html)
        if url.path == "/v1/relatorios/entregas.csv":
            return self._report_file(h, (query.get("nome") or ["../../entregas.csv"])[0])
        if url.path == "/":
            return self._send(h, 302, headers={"Location": "/zodozu/"})
        return self._send(h, 404, "text/plain", "Não encontrado")

    def _panel(self, h):
        if self.panel_delay:
            time.sleep(self.panel_delay)
        signed_in = self._signed_in(h)
        if signed_in:
            state = "Conectado: entregas de hoje prontas."
            action = ""
        else:
            state = "Você não está conectado."
            action = ('<a class="google" id="google" href="/v1/acesso/google?origem=painel&amp;lang=pt#inicio">'
                      "Entrar com Google</a>")
        page = PANEL.format(signed_in=str(signed_in).lower(), signed_in_js=str(signed_in).lower(),
                            state=html.escape(state), action=action, extra=self.panel_extra_html)
        if self.panel_status != 200:  # the server's own error page, as a proxy in front of it gives
            return self._send(h, self.panel_status, "text/html; charset=utf-8",
                              f"<!doctype html><h1 style='margin-top:200px'>{self.panel_status} Serviço indisponível</h1>")
        # A long-lived cookie of the panel's own, to show website data outliving the app.
        self._send(h, 200, "text/html; charset=utf-8", page,
                   headers={"Set-Cookie": "visitante=1; Path=/; Max-Age=31536000; SameSite=Lax"})

    def _unstable(self, h):
        # A page of the service that is down: the connection closes with no answer.
        if not self.unstable_up:
            h.close_connection = True
            h.connection.shutdown(2)
            return
        self._send(h, 200, "text/html; charset=utf-8",
                   '<!doctype html><p id="instavel">De volta</p><script>fetch("/nota", {method: "POST", '
                   'body: JSON.stringify({instavel: location.href})})</script>')

    def _report_file(self, h, name):
        # A download whose suggested name (by default) tries to climb out of the downloads folder.
        with self.lock:
            self.downloads_served += 1
            number = self.downloads_served
        body = f"entrega,estado\n{number},pronta\n"
        self._send(h, 200, "text/csv; charset=utf-8", body,
                   headers={"Content-Disposition": f'attachment; filename="{name}"'})

    def _sign_in_start(self, h, query):
        # The desktop asks, with its return marker, for the result on its own URL scheme.
        if query.get("volta") != ["zodozu-desktop"]:
            # Without the desktop's marker the service starts Google's own flow, as for a web visitor.
            return self._send(h, 302, headers={
                "Location": "https://accounts.google.com/o/oauth2/v2/auth?client_id=painel&response_type=code"})
        code = self.issue_code()
        self._send(h, 302, headers={"Location": f"{SCHEME}://auth?codigo={urllib.parse.quote(code)}"})

    def _exchange(self, h, query):
        code = (query.get("codigo") or [""])[0]
        if self.exchange_delay:
            time.sleep(self.exchange_delay)
        with self.lock:
            expired = self.exchanges_expired > 0
            self.exchanges_expired -= expired
        if expired:  # the code came too late: the service starts the sign-in again
            return self._send(h, 302, headers={"Location": "/v1/acesso/google?origem=troca"})
        with self.lock:
            valid = code in self.codes
            self.codes.discard(code)
            session = secrets.token_urlsafe(16)
            if valid:
                self.sessions.add(session)
        if not valid:
            return self._send(h, 403, "text/html; charset=utf-8", "<!doctype html><p>Código inválido</p>")
        self._send(h, 302, headers={
            "Location": "/zodozu/",
            "Set-Cookie": f"{SESSION_COOKIE}={session}; Path=/; Max-Age=2592000; HttpOnly; SameSite=Lax"})

    @staticmethod
    def _send(h, status, content_type=None, body="", headers=None):
        data = body.encode() if isinstance(body, str) else body
        h.send_response(status)
        for name, value in (headers or {}).items():
            h.send_header(name, value)
        if content_type:
            h.send_header("Content-Type", content_type)
        h.send_header("Content-Length", str(len(data)))
        h.send_header("Cache-Control", "no-store")
        h.end_headers()
        try:
            h.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the web view stopped the load: nobody reads the answer


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, default=47310)
    args = parser.parse_args()
    service = Service(args.port)
    print(f"stand-in service on {service.origin}", flush=True)
    try:
        service.server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
