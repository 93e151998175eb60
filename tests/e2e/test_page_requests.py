"""What a page asks of its window, in a real window: script dialogs as the window's own dialogs,
named by the site that asks and stoppable when they come in a loop; the file picker, GTK's own
chooser driven by keys; and the context menu, read through AT-SPI on a private session bus."""
import os
import re
import subprocess
import time
import unittest
from http.server import BaseHTTPRequestHandler

from harness import APP, TITLE, AppTestCase, LoopbackServer, SessionBus, accessible_tree, wait_for

APPLICATION = os.path.basename(APP)  # its name to AT-SPI
PANEL = "127.0.0.1:47310"
WEBKIT = tuple(int(part) for part in subprocess.run(["pkg-config", "--modversion", "webkitgtk-6.0"], capture_output=True,
                                                    text=True, check=True).stdout.split(".")[:2])


def note(expression):
    """Script that posts `expression`'s value to the stand-in service's /nota."""
    return f'fetch("/nota", {{method: "POST", body: JSON.stringify({expression})}})'


class PageRequestsCase(AppTestCase):
    def setUp(self):
        super().setUp()
        self.bus = SessionBus(self.display.env, self.home)
        self.addCleanup(self.bus.close)
        self.at_env = dict(self.display.env, DBUS_SESSION_BUS_ADDRESS=self.bus.address)

    def launch_panel(self, extra_html, frame_html=""):
        """The panel with `extra_html` in it, and `frame_html` at /anuncio of another origin. The
        engine's own labels in English and the application's texts as written (no language asked
        for), and no settings service on the bus: in memory."""
        self.service.panel_extra_html = extra_html
        self.service.frame_html = frame_html
        env = {"DBUS_SESSION_BUS_ADDRESS": self.bus.address, "LANG": "C.UTF-8", "GSETTINGS_BACKEND": "memory"}
        app, window = self.launch_and_wait_for_window(extra_env=env)
        self.panel = self.service.wait_report(1, 30)[0]
        return app, window

    def advert(self):
        """An iframe of another origin than the panel's, as an advert is."""
        return (f'<iframe src="http://localhost:{self.service.port}/anuncio" '
                'style="position:fixed;left:0;bottom:0;width:300px;height:100px;border:0"></iframe>')

    def accessible(self, *action):
        return accessible_tree(self.at_env, APPLICATION, *action)

    def dialogs(self):
        """The dialogs assistive technology sees in the app, by name."""
        return [n["name"] for n in self.accessible() if n["role"] == "dialog"]

    def wait_dialog(self, name, timeout=15):
        """The X window of the dialog titled `name`, once AT-SPI sees it as a dialog too."""
        window = wait_for(lambda: self.display.find_window(f"^{re.escape(name)}$"), timeout)
        self.assertTrue(window, f"no dialog {name!r}; windows: {self.window_names()}")
        self.assertTrue(wait_for(lambda: name in self.dialogs(), 10), f"AT-SPI sees no dialog {name!r}")
        return window

    def window_names(self):
        ids = self.display.run("xdotool", "search", "--onlyvisible", "--name", ".").split()
        return [self.display.run("xdotool", "getwindowname", i) for i in ids]

    def keys(self, *keys):
        self.display.run("xdotool", "key", "--delay", "100", *keys)

    def page_point(self, window, x, y):
        """Screen coordinates of a point of the page (below the menu bar)."""
        left, top, width, height = self.display.geometry(window)
        return (left + width - self.panel["width"] + x, top + height - self.panel["height"] + y)

    def click(self, window, x, y, button=1):
        sx, sy = self.page_point(window, x, y)
        self.display.run("xdotool", "mousemove", "--sync", str(sx), str(sy), "click", str(button))


class ScriptDialogs(PageRequestsCase):
    def test_a_confirm_and_a_prompt_answer_what_the_user_chose_by_keys(self):
        self.launch_panel("<script>setTimeout(() => {"
                          + note('{ok: confirm("Cancelar pedido 12?")}') + ";"
                          + note('{ok: confirm("Cancelar pedido 13?")}') + ";"
                          + note('{text: prompt("Quantas entregas?", "3")}') + ";"
                          + note('{text: prompt("Motivo?", "atraso")}') + "}, 1000)</script>")
        dialog = self.wait_dialog(f"{PANEL} diz")
        # The window's own dialog, modal to it, not the engine's drawn inside the page.
        main = self.display.find_window()
        self.assertIn(hex(int(main)), self.display.run("xprop", "-id", dialog, "WM_TRANSIENT_FOR").lower())
        self.assertIn("_NET_WM_STATE_MODAL", self.display.run("xprop", "-id", dialog, "_NET_WM_STATE"))
        names = [n["name"] for n in self.accessible()]
        self.assertIn("Cancelar pedido 12?", names)
        self.assertNotIn("WebKitScriptDialogImpl", names)
        self.keys("Return")
        self.assertEqual(self.service.wait_notes(1, 10), [{"ok": True}])

        self.wait_dialog(f"{PANEL} diz")
        self.keys("shift+Tab", "Return")  # the other button: Cancelar
        self.assertEqual(self.service.wait_notes(2, 10)[1], {"ok": False})

        self.wait_dialog(f"{PANEL} diz")
        self.keys("ctrl+a")
        self.display.run("xdotool", "type", "--delay", "50", "42")
        self.keys("Return")
        self.assertEqual(self.service.wait_notes(3, 10)[2], {"text": "42"})

        self.wait_dialog(f"{PANEL} diz")
        self.keys("Escape")
        self.assertEqual(self.service.wait_notes(4, 10)[3], {"text": None})

    def test_an_adverts_alert_is_named_as_the_adverts_site(self):
        self.launch_panel(self.advert() + "<script>setTimeout(() => alert('Bem-vindo'), 6000)</script>",
                          frame_html="<script>setTimeout(() => alert('Você ganhou um prêmio!'), 1000)</script>")
        advert = f"Uma página incorporada em localhost:{self.service.port} diz"
        self.wait_dialog(advert)
        self.assertIn("Você ganhou um prêmio!", [n["name"] for n in self.accessible()])
        self.assertFalse([name for name in self.window_names() if PANEL in name],
                         "the advert's alert speaks as the panel")
        self.keys("Return")
        self.wait_dialog(f"{PANEL} diz")  # the panel's own, as itself
        self.assertIn("Bem-vindo", [n["name"] for n in self.accessible()])
        self.keys("Return")

    def test_an_alert_loop_can_be_stopped_until_the_next_load(self):
        # It starts once the panel has loaded: a dialog holds every page of the web process.
        loop = ("<script>setTimeout(() => { const started = Date.now(); let shown = 0;"
                "for (let i = 0; i < 50; i++) { alert('Oferta ' + i); shown++; }"
                + note("{shown, seconds: (Date.now() - started) / 1000, again: !!sessionStorage.again}") + ";"
                "if (!sessionStorage.again) { sessionStorage.again = 1; setTimeout(() => location.reload(), 500); }"
                "}, 2000)</script>")
        reload = ("<button onclick='location.reload()' style='position:fixed;left:600px;top:300px;"
                  "width:200px;height:60px'>recarregar</button>")
        _, window = self.launch_panel(self.advert() + reload, frame_html=loop)
        advert = f"Uma página incorporada em localhost:{self.service.port} diz"
        stop = "Não deixar este site mostrar mais mensagens"
        for _ in range(2):
            self.wait_dialog(advert)
            self.assertNotIn(stop, [n["name"] for n in self.accessible() if n["role"] == "check box"])
            self.keys("Return")
        self.wait_dialog(advert)
        self.assertTrue(wait_for(lambda: stop in [n["name"] for n in self.accessible() if n["role"] == "check box"], 5),
                        "the third dialog in quick succession offers no way out")
        self.keys("shift+Tab", "space")  # from the default button back to the offer
        box = lambda: next(n for n in self.accessible() if n["role"] == "check box")
        self.assertTrue(wait_for(lambda: "checked" in box()["states"], 5), box())
        self.keys("Tab", "Return")
        notes = self.service.wait_notes(1, 15)
        self.assertTrue(notes, f"the loop did not end; windows: {self.window_names()}")
        self.assertEqual(notes[0]["shown"], 50)
        self.assertLess(notes[0]["seconds"], 60)
        self.assertNotIn(advert, self.window_names())
        # Stopped until the next top-level page: the frame that reloads itself stays quiet.
        again = self.service.wait_notes(2, 20)
        self.assertEqual(again[1]["shown"], 50)
        self.assertTrue(again[1]["again"])
        self.assertNotIn(advert, self.window_names())
        self.click(window, 700, 330)  # the panel's own reload
        self.wait_dialog(advert, 20)
        self.keys("Escape")

    def test_leaving_a_page_that_wants_to_be_kept_asks_but_close_and_quit_never_wait(self):
        keep = ("<button id='b' style='position:fixed;left:600px;top:300px;width:200px;height:60px'"
                " onclick=\"window.onbeforeunload = (e) => { e.preventDefault(); return ''; };"
                " this.textContent = 'guardado'\">guardar</button>"
                "<a id='sair' href='/zodozu/?saiu=1' style='position:fixed;left:600px;top:420px;font-size:30px'>sair</a>")
        app, window = self.launch_panel(keep)
        self.click(window, 700, 330)  # the page may keep itself only after the user's click
        time.sleep(1)
        self.click(window, 620, 435)
        self.wait_dialog("Sair desta página?")
        self.assertNotIn("?saiu=1", " ".join(self.service.paths()))
        self.keys("Escape")  # Ficar
        time.sleep(1)
        self.assertNotIn("/zodozu/?saiu=1", self.service.paths())
        self.click(window, 620, 435)
        self.wait_dialog("Sair desta página?")
        self.keys("Return")  # Sair
        self.assertTrue(wait_for(lambda: "/zodozu/?saiu=1" in self.service.paths(), 10))

        # Kept again, then closed with its window's close button: the app ends without asking.
        self.service.wait_report(2, 30)
        self.click(window, 700, 330)
        time.sleep(1)
        self.display.run("wmctrl", "-c", TITLE)
        self.assertEqual(app.wait(15), 0)
        self.assertNotIn("Sair desta página?", self.window_names())

    def test_quit_ends_the_app_while_a_dialog_is_up(self):
        app, _ = self.launch_panel("<script>setTimeout(() => alert('Aguarde'), 1000)</script>")
        self.wait_dialog(f"{PANEL} diz")
        self.keys("ctrl+q")
        self.assertEqual(app.wait(15), 0)


class SlowAnswer(BaseHTTPRequestHandler):
    """Answers after two seconds, from another origin than the panel's."""

    def log_message(self, *args):
        pass

    def do_GET(self):
        time.sleep(2)
        self.send_response(204)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()


FILE_FIELD = """<input type="file" id="arquivo" accept=".csv,text/csv"
  style="position:fixed;left:600px;top:300px;width:300px;height:60px">
<button id="depois" style="position:fixed;left:600px;top:420px;width:300px;height:60px">depois</button>
<script>
const field = document.getElementById("arquivo");
field.addEventListener("change", async () => {
  const files = [...field.files];
  NOTE({names: files.map((f) => f.name), text: await files[0].text()});
});
field.addEventListener("cancel", () => NOTE({cancelled: true}));
setTimeout(() => field.click(), 1500);  // by itself: no picker
// A click whose answer comes from the network seconds later: no picker either.
document.getElementById("depois").addEventListener("click", () =>
  fetch("SLOW", {mode: "cors"}).then(() => field.click()));
</script>"""


class FilePicker(PageRequestsCase):
    def test_an_upload_goes_through_the_real_file_chooser_only_for_the_users_click(self):
        slow = LoopbackServer(SlowAnswer)
        self.addCleanup(slow.stop)
        upload = os.path.join(self.home, "entregas de hoje.csv")
        with open(upload, "w", encoding="utf-8") as f:
            f.write("entrega,estado\n7,pronta\n")
        page = FILE_FIELD.replace("NOTE(", "((v) => " + note("v") + ")(").replace("SLOW", slow.origin + "/lento")
        _, window = self.launch_panel(page)
        chooser = lambda: self.display.find_window("^Escolher arquivo$")
        time.sleep(3)
        self.assertIsNone(chooser(), "the page opened the picker by itself")
        self.click(window, 750, 450)
        time.sleep(4)
        self.assertIsNone(chooser(), "the picker opened seconds after the click, on the network's answer")

        # A refused request leaves the field as it was. WebKit 2.52 tells the page that the click's
        # ended (the field's "cancel" event), and nothing of the page's own click(); 2.50 tells
        # nothing of either.
        refused = list(self.service.notes)
        self.assertEqual(refused, [{"cancelled": True}] if WEBKIT >= (2, 52) else [])

        self.click(window, 750, 330)
        picker = wait_for(chooser, 15)
        self.assertTrue(picker, f"the click opened no chooser; windows: {self.window_names()}")
        self.assertIn(hex(int(self.display.find_window())),
                      self.display.run("xprop", "-id", picker, "WM_TRANSIENT_FOR").lower())
        self.keys("ctrl+l")
        self.display.run("xdotool", "type", "--delay", "20", upload)
        # GTK 4.18's location entry may complete a prefix typed before and leave the completion
        # after the cursor, where the rest of the typing goes before it.
        time.sleep(1)
        self.keys("shift+End", "Delete", "Return")
        notes = self.service.wait_notes(len(refused) + 1, 15)
        self.assertEqual(notes[len(refused):],
                         [{"names": ["entregas de hoje.csv"], "text": "entrega,estado\n7,pronta\n"}])

        self.click(window, 750, 330)
        self.assertTrue(wait_for(chooser, 15))
        self.keys("Escape")
        self.assertEqual(self.service.wait_notes(len(refused) + 2, 15)[len(refused) + 1:], [{"cancelled": True}])


RED_SQUARE = ("data:image/svg+xml,%3Csvg xmlns=%22http://www.w3.org/2000/svg%22 width=%2280%22 height=%2280%22%3E"
              "%3Crect width=%2280%22 height=%2280%22 fill=%22red%22/%3E%3C/svg%3E")
MENU_PAGE = f"""
<a href="/v1/relatorios/entregas.csv" style="position:fixed;left:600px;top:100px;font-size:30px">relatório</a>
<img src="{RED_SQUARE}" style="position:fixed;left:600px;top:200px" width="80" height="80">
<input id="erro" value="entregaa" spellcheck="true" style="position:fixed;left:600px;top:320px;width:300px;font-size:24px">
<script>let edits = 0;
document.getElementById("erro").addEventListener("input", (e) =>
  NOTE({{edit: ++edits, value: e.target.value}}));</script>
"""


def reads_dictionary(pid):
    """Whether the process has its spell checker's dictionaries open: enchant loads its providers,
    and they their libraries, as the first dictionary is asked for."""
    with open(f"/proc/{pid}/maps") as maps:
        return "libhunspell" in maps.read()


class ContextMenu(PageRequestsCase):
    def menu(self, window, x, y, submenu=None):
        """The context menu's items at a point of the page, as AT-SPI reads them, with those of
        `submenu` (its first item leads back); then closed."""
        self.click(window, x, y, button=3)
        time.sleep(1.5)
        items = self.menu_items()
        if submenu:
            self.accessible("do", "menu item", submenu)
            time.sleep(1)
            opened = self.menu_items()
            # GTK 4.8 has a closed submenu's items in the tree already; GTK 4.14 and later show
            # only the open one's.
            if opened != items:
                items += opened
        self.keys("Escape")
        time.sleep(0.5)
        return items

    def menu_items(self):
        return [n["name"] for n in self.accessible() if n["role"] == "menu item" and n["depth"] > 5]

    def test_a_keyboard_user_gets_the_dictionary_at_the_first_key(self):
        page = MENU_PAGE.replace("NOTE(", "((v) => " + note("v") + ")(") + \
            '<script>document.getElementById("erro").focus()</script>'
        app, window = self.launch_panel(page)
        self.display.run("xdotool", "mousemove", "--sync", *map(str, self.page_point(window, 1000, 600)))
        time.sleep(1)
        self.assertFalse(reads_dictionary(app.process.pid))
        self.keys("End", "s")
        self.assertEqual(self.service.wait_notes(1, 15), [{"edit": 1, "value": "entregaas"}])
        self.assertTrue(reads_dictionary(app.process.pid), "typing without the pointer on the field read no dictionary")

    def test_the_menu_offers_only_what_works_in_the_window(self):
        app, window = self.launch_panel(MENU_PAGE.replace("NOTE(", "((v) => " + note("v") + ")("))
        # The dictionary is read once the user may type: not for a panel only watched.
        time.sleep(2)
        self.assertFalse(reads_dictionary(app.process.pid), "the dictionary was read before anyone could type")
        self.assertEqual(self.menu(window, 620, 115), ["Copy Link Location"])
        self.assertEqual(self.menu(window, 640, 240), ["Copy Image"])
        self.assertEqual(self.menu(window, 1000, 600), [], "the page's own menu held nothing that works here")

        self.click(window, 700, 335)  # into the field
        time.sleep(1)
        field = self.menu(window, 640, 335, submenu="Insert Unicode Control Character")
        # Brazilian Portuguese suggestions for the misspelt word, then the field's editing items.
        self.assertIn("Ignore Spelling", field, "the field's word was not checked")
        guesses = field[:field.index("Ignore Spelling")]
        self.assertIn("entrega", guesses)
        self.assertEqual(field[len(guesses):],
                         ["Ignore Spelling", "Learn Spelling", "Desfazer", "Refazer", "Cut", "Copy", "Paste", "Delete",
                          "Select All", "Insert Emoji", "Insert Unicode Control Character",
                          "Insert Unicode Control Character", "LRM Left-to-right mark", "RLM Right-to-left mark",
                          "LRE Left-to-right embedding", "RLE Right-to-left embedding",
                          "LRO Left-to-right override", "RLO Right-to-left override",
                          "PDF Pop directional formatting", "ZWS Zero width space", "ZWJ Zero width joiner",
                          "ZWNJ Zero width non-joiner"])

        # Undo in the field does what it says.
        self.click(window, 700, 335)
        time.sleep(0.5)
        self.keys("End")
        self.display.run("xdotool", "type", "--delay", "50", "xyz")
        self.click(window, 640, 335, button=3)
        time.sleep(1.5)
        undo = next(n for n in self.accessible() if n["role"] == "menu item" and n["name"] == "Desfazer")
        self.assertIn("sensitive", undo["states"])
        self.accessible("do", "menu item", "Desfazer")
        last = lambda: max(self.service.notes, key=lambda n: n["edit"]) if self.service.notes else {}
        self.assertTrue(wait_for(lambda: last().get("edit", 0) > 3, 10), self.service.notes)
        self.assertEqual(last()["value"], "entregaa", "Desfazer left the typing")


if __name__ == "__main__":
    unittest.main()
