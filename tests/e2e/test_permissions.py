"""The permission table through the page's own queries and requests, from the panel and from a frame
of another site, with the desktop's real notification service."""
import os
import subprocess
import unittest

from desktop_services import PrivateBus, has_owner, start
from harness import TITLE, AppTestCase, wait_for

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
