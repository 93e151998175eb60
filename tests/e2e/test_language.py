"""The Linux edition's own texts in the user's language (LANGUAGE or LC_MESSAGES): the menu bar as a
screen reader hears it while the keyboard walks it (F10, the arrows, Enter), the About panel and the
notices. GTK's own words come from GTK's catalogue, and only in a language the application has."""
import os
import subprocess
import tempfile
import time
import unittest

from accessibility import AccessibilityBus, find, focused, menu_bar_titles, walk
from harness import CONFIG, AppTestCase, wait_for
from test_menu import REPORTS_WIDTH, MenuTestCase

HELP = {"en": ["Help"], "pt_BR": ["Ajuda"]} if CONFIG["help_url"] else {"en": [], "pt_BR": []}
BARS = {
    "en": [("File", ["Print…", "Close", "Quit"]),
           ("Edit", ["Undo", "Redo", "Cut", "Copy", "Paste", "Select All", "Find…", "Find Next", "Find Previous"]),
           ("View", ["Reload", "Zoom In", "Zoom Out", "Normal Size", "Fullscreen"]),
           ("Window", ["Minimize", "Maximize"]),
           ("Help", HELP["en"] + ["About Zunivela Zodozu"])],
    "pt_BR": [("Arquivo", ["Imprimir…", "Fechar", "Sair"]),
              ("Editar", ["Desfazer", "Refazer", "Recortar", "Copiar", "Colar", "Selecionar tudo", "Localizar…",
                          "Localizar próxima", "Localizar anterior"]),
              ("Exibir", ["Recarregar", "Ampliar", "Reduzir", "Tamanho normal", "Tela cheia"]),
              ("Janela", ["Minimizar", "Maximizar"]),
              ("Ajuda", HELP["pt_BR"] + ["Sobre o Zunivela Zodozu"])],
}
DESCRIPTION = {"en": "Zunivela’s control Zodozu (desktop)", "pt_BR": "Zodozu de controle do Zunivela (desktop)"}
ABOUT = {"en": "About Zunivela Zodozu", "pt_BR": "Sobre o Zunivela Zodozu"}


def built_locale(home, name):
    """A UTF-8 locale built into a folder of the test's own (LOCPATH), as a system that has it."""
    folder = tempfile.mkdtemp(dir=home)
    subprocess.run(["localedef", "-i", name, "-f", "UTF-8", os.path.join(folder, f"{name}.UTF-8")],
                   check=True, capture_output=True, timeout=60)
    return {"LOCPATH": folder}


def brazilian_locale(home):
    """pt_BR.UTF-8, as a Brazilian system has it."""
    return dict(built_locale(home, "pt_BR"), LC_MESSAGES="pt_BR.UTF-8")


def by_language(home, language, locale="en_US"):
    """LANGUAGE, as a user sets it over the system's locale: gettext heeds it only where that locale
    is not C, and glibc 2.41 (Debian 13) takes C.UTF-8 for C (Debian 12's did not)."""
    return dict(built_locale(home, locale), LANG=f"{locale}.UTF-8", LANGUAGE=language)


class MenuByKeyboard(MenuTestCase):
    def launch_in(self, environment):
        self.bus = AccessibilityBus(self.display.env)
        self.addCleanup(self.bus.close)
        app, _ = self.start(extra_env=dict(self.bus.env, **environment))
        return app

    def read_focus(self):
        """What has the keyboard once the app has taken the last key."""
        time.sleep(0.3)
        return wait_for(lambda: focused(self.bus.tree()), 5)

    def walk_bar(self):
        """F10, then Down through each menu and Right to the next: the bar's titles and what the
        keyboard reached in each menu, in order."""
        titles = menu_bar_titles(self.bus.tree())
        self.display.run("xdotool", "key", "F10")
        menus = []
        for title, items in zip(titles, [items for _, items in BARS["en"]]):
            reached = [self.read_focus()]
            for _ in range(len(items) - 1):
                self.display.run("xdotool", "key", "Down")
                reached.append(self.read_focus())
            menus.append((title, reached))
            self.display.run("xdotool", "key", "Right")
        self.display.run("xdotool", "key", "Escape")
        return menus

    def open_about_and_read_it(self):
        """Help's last item, by keyboard: the About panel's title and its description."""
        self.display.run("xdotool", "key", "F10")
        self.display.run("xdotool", "key", "Left")
        time.sleep(0.3)
        for _ in HELP["en"]:
            self.display.run("xdotool", "key", "Down")
        self.display.run("xdotool", "key", "Return")
        panel = wait_for(lambda: next((w for w in find(self.bus.tree(), "frame")
                                       if w["name"] != "Zunivela — Zodozu de Controle"), None), 10)
        self.assertTrue(panel, "no About panel")
        labels = [n["name"] for n in walk(panel) if n["role"] == "label"]
        return panel["name"], labels[2] if len(labels) > 2 else None

    def check(self, environment, language, description=None):
        self.launch_in(environment)
        self.service.wait_report(1, 30)
        self.assertEqual(self.walk_bar(), BARS[language])
        self.assertEqual(self.open_about_and_read_it(), (ABOUT[language], description or DESCRIPTION[language]))

    def test_brazilian_portuguese_by_language(self):
        self.check(by_language(self.home, "pt_BR"), "pt_BR")

    def test_brazilian_portuguese_by_the_locale(self):
        self.check(brazilian_locale(self.home), "pt_BR")

    def test_english(self):
        self.check(by_language(self.home, "en"), "en")

    def test_a_language_the_app_lacks_keeps_gtks_words_in_english_too(self):
        # GTK has German for Undo and Copy, and for its About panel: it keeps them to itself, so the
        # bar speaks one language. The application's own texts stay as written. (A German system:
        # GLib translates GTK's words whatever the program has under an English locale.)
        self.check(by_language(self.home, "de", locale="de_DE"), "en", description=DESCRIPTION["pt_BR"])

    def test_enter_carries_out_the_item(self):
        self.service.panel_extra_html = REPORTS_WIDTH
        app = self.launch_in({})
        self.wait_for_panel()
        # View, Zoom In: the page is 1280 CSS pixels wide at 100 %.
        for key in ("F10", "Right", "Right", "Down", "Return"):
            self.key(key)
        def widths():
            return [r["zoomedWidth"] for r in self.service.reports if "zoomedWidth" in r]
        self.assertTrue(wait_for(widths, 10), "Zoom In did nothing")
        self.assertEqual(round(1280 / widths()[-1], 2), 1.1)
        # Edit, Find…: the find bar takes the keyboard.
        for key in ("F10", "Right") + ("Down",) * 6 + ("Return",):
            self.key(key)
        self.assertEqual(self.read_focus(), "Find in Page")
        self.key("Escape")
        # File, Quit.
        for key in ("F10", "Down", "Down", "Return"):
            self.key(key)
        self.assertEqual(app.wait(), 0)


class Notices(AppTestCase):
    def notice_texts(self, environment):
        """The label and the button of the notice that comes while the panel is unreachable."""
        self.service.stop()
        bus = AccessibilityBus(self.display.env)
        self.addCleanup(bus.close)
        _, window = self.launch_and_wait_for_window(extra_env=dict(bus.env, **environment))
        self.assertTrue(wait_for(lambda: self.notice(window), 20), "no notice while the panel is unreachable")
        tree = bus.tree()
        return ([n["name"] for n in find(tree, "label") if "…" in n["name"]],
                [n["name"] for role in ("push button", "button")  # "button" from AT-SPI 2.46 on
                 for n in find(tree, role) if n["name"].startswith(("T", "t"))])

    def test_in_english(self):
        self.assertEqual(self.notice_texts(by_language(self.home, "en")),
                         (["No connection to the panel. Trying again…"], ["Try Now"]))

    def test_as_written_in_brazilian_portuguese(self):
        self.assertEqual(self.notice_texts(by_language(self.home, "pt_BR")),
                         (["Sem conexão com o painel. Tentando de novo…"], ["Tentar agora"]))


class PageDialogs(AppTestCase):
    def test_a_pages_alert_is_titled_in_the_users_language(self):
        self.service.panel_extra_html = "<script>setTimeout(() => alert('Pedido 12 pronto'), 500)</script>"
        site = self.service.origin.split("//")[1]
        for language, title in (("en", f"{site} says"), ("pt_BR", f"{site} diz")):
            with self.subTest(language=language):
                app, _ = self.launch_and_wait_for_window(extra_env=by_language(self.home, language))
                self.assertTrue(wait_for(lambda: self.display.find_window(f"^{title}$"), 20),
                                f"no dialog {title!r}")
                app.stop()


if __name__ == "__main__":
    unittest.main()
