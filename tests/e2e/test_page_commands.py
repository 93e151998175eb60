"""The page's own commands by the desktop's keys, in a real window: reload (and what it must never
send twice), print, find in page, help."""
import time
import unittest

from harness import APP, CONFIG, wait_for
from test_menu import MenuTestCase

# Three paragraphs with one word each time, the selection the page has (find moves it) and the keys
# it gets, reported as they change.
FIND_PAGE = """<p id="um">alfa um</p><p id="dois">alfa dois</p><p id="tres">alfa três</p><script>
 const note = body => fetch("/nota", {method: "POST", body: JSON.stringify(body)});
 let where = null;
 setInterval(() => { const node = getSelection().anchorNode;
   const now = node && (node.nodeType === 1 ? node : node.parentElement).id || null;
   if (now !== where) { where = now; note({selected: now}); } }, 50);
 addEventListener("keydown", event => note({key: event.key}));
</script>"""


class Reload(MenuTestCase):
    def panel_loads(self):
        """Each request for the panel, with its Cache-Control."""
        return [control for path, control in self.service.cache_controls if path == "/zodozu/"]

    def test_f5_and_ctrl_r_reload_and_shift_reloads_past_the_cache(self):
        self.start()
        self.wait_for_panel()
        self.assertEqual(len(self.panel_loads()), 1)
        # A plain reload asks as a page may (the panel is never kept: no Cache-Control); with Shift it
        # tells every cache on the way to fetch the page whole.
        for keys, control in (("F5", None), ("ctrl+r", None), ("ctrl+shift+r", "no-cache"), ("shift+F5", "no-cache")):
            with self.subTest(keys=keys):
                loads = len(self.panel_loads())
                self.key(keys)
                self.assertTrue(wait_for(lambda: len(self.panel_loads()) == loads + 1, 10), keys)
                self.assertEqual(self.panel_loads()[-1], control)
                self.service.wait_report(loads + 1, 10)  # it is on screen again

    def test_a_code_exchanges_answer_gives_way_to_the_panel_and_the_code_is_not_sent_again(self):
        _, window = self.start()
        panel = self.service.wait_report(1, 30)[0]
        self.start_sign_in(window, panel)
        # The sign-in comes back with a code the service no longer takes: its answer is on screen.
        self.hand_over(b"/tmp\0\0" + APP.encode() + b"\0zunivela-painel://auth?codigo=gasto")
        self.assertTrue(wait_for(lambda: self.service.exchanged_codes() == ["gasto"], 15), self.service.paths())
        time.sleep(1)
        loads = len(self.panel_loads())
        self.key("F5")
        self.assertTrue(wait_for(lambda: len(self.panel_loads()) > loads, 10), "the panel did not come")
        time.sleep(1)
        self.assertEqual(self.service.exchanged_codes(), ["gasto"], "the reload sent the code again")


class Print(MenuTestCase):
    def test_ctrl_p_opens_the_print_window_and_escape_closes_it(self):
        self.start()
        self.wait_for_panel()
        self.key("ctrl+p")
        self.assertTrue(wait_for(lambda: self.display.find_window("^Print$"), 10), "no print window")
        self.key("Escape")
        self.assertTrue(wait_for(lambda: not self.display.find_window("^Print$"), 10), "the print window stayed")


class FindInPage(MenuTestCase):
    def selected(self):
        picks = [n["selected"] for n in self.service.notes if "selected" in n]
        return picks[-1] if picks else None

    def test_the_find_bar_goes_through_the_matches_and_gives_the_page_its_keys_back(self):
        self.service.panel_extra_html = FIND_PAGE
        self.start()
        self.wait_for_panel()
        self.key("ctrl+f")  # the page sees it first, as every key the shell lets the page have
        typed_from = len(self.service.notes)
        self.display.run("xdotool", "type", "--delay", "50", "ALFA")  # as the page writes it or not
        self.assertTrue(wait_for(lambda: self.selected() == "um", 10), self.service.notes)
        # Enter and Ctrl+G go on, wrapping round; Shift with either goes back.
        for keys, expected in (("Return", "dois"), ("Return", "tres"), ("ctrl+g", "um"), ("shift+Return", "tres"),
                               ("ctrl+shift+g", "dois")):
            with self.subTest(keys=keys):
                self.key(keys)
                self.assertTrue(wait_for(lambda: self.selected() == expected, 5), (keys, self.service.notes))
        keys_seen = [n for n in self.service.notes[typed_from:] if "key" in n]
        self.assertEqual(keys_seen, [], "the page saw keys typed into the find bar")
        # Escape closes the bar: the keys are the page's again.
        self.key("Escape")
        self.display.run("xdotool", "type", "x")
        self.assertTrue(wait_for(lambda: {"key": "x"} in self.service.notes, 5), self.service.notes)


class Help(MenuTestCase):
    @unittest.skipUnless(CONFIG["help_url"], "this build has no help address")
    def test_f1_opens_the_services_help_in_the_browser(self):
        self.start()
        self.key("F1")
        self.assertTrue(wait_for(lambda: self.opened_urls(), 10), "nothing reached the browser")
        self.assertEqual(self.opened_urls(), [CONFIG["help_url"]])


if __name__ == "__main__":
    unittest.main()
