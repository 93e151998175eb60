"""The desktop's light or dark style, as the settings portal on the session bus reports it (the real
xdg-desktop-portal with its GTK backend, reading GNOME's setting through dconf), and GTK's own
setting where the desktop has no preference: the page's prefers-color-scheme and the window's own
drawing follow it while the app runs."""
import os
import unittest

from harness import AppTestCase, wait_for

# The panel tells the service whether it is dark, at load and at every change.
SCHEME_REPORTER = """<script>
 const escuro = matchMedia("(prefers-color-scheme: dark)");
 const contar = () => fetch("/nota", {method: "POST", body: JSON.stringify({escuro: escuro.matches})});
 contar();
 escuro.addEventListener("change", contar);
</script>"""


# The settings portal with its GTK backend, which reads GNOME's settings through dconf.
PORTAL = ("org.freedesktop.portal.Desktop", "org.freedesktop.impl.portal.desktop.gtk",
          "org.freedesktop.impl.portal.PermissionStore", "ca.desrt.dconf")


class DesktopStyle(AppTestCase):
    def setUp(self):
        super().setUp()
        self.service.panel_extra_html = SCHEME_REPORTER

    def set_desktop_scheme(self, value):
        """What GNOME's appearance settings write; the portal tells its clients."""
        self.private_bus.run("gsettings", "set", "org.gnome.desktop.interface", "color-scheme", value)

    def set_gtk_setting(self, dark):
        folder = os.path.join(self.home, "config", "gtk-4.0")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "settings.ini"), "w", encoding="utf-8") as settings:
            settings.write(f"[Settings]\ngtk-application-prefer-dark-theme={'true' if dark else 'false'}\n")

    def page_is_dark(self, count, timeout=30):
        """What the page said the `count`-th time."""
        notes = self.service.wait_notes(count, timeout)
        self.assertGreaterEqual(len(notes), count, f"the page said nothing new; it said {notes}")
        return notes[count - 1]["escuro"]

    def menu_bar_is_dark(self, window):
        """GTK draws the bar above the page in the window's own style: a pixel of it right of the menus."""
        x, y, width, _ = self.display.geometry(window)
        shot = self.display.screenshot(os.path.join(self.home, "bar.png"))
        return max(self.display.pixel(shot, x + width - 20, y + 4)) < 128

    def test_the_page_and_the_window_follow_the_desktop_as_it_changes(self):
        self.start_session_bus(PORTAL)
        self.set_desktop_scheme("prefer-dark")
        _, window = self.launch_and_wait_for_window()
        self.assertTrue(self.page_is_dark(1), "the page started light under a dark desktop")
        self.assertTrue(wait_for(lambda: self.menu_bar_is_dark(window), 5), "the window is drawn light")
        self.set_desktop_scheme("default")
        self.assertFalse(self.page_is_dark(2, 10))
        self.assertTrue(wait_for(lambda: not self.menu_bar_is_dark(window), 5))
        self.set_desktop_scheme("prefer-dark")
        self.assertTrue(self.page_is_dark(3, 10))

    def test_gtks_own_setting_where_the_desktop_has_no_preference(self):
        self.set_gtk_setting(dark=True)
        self.start_session_bus(PORTAL)
        self.set_desktop_scheme("default")
        _, window = self.launch_and_wait_for_window()
        self.assertTrue(self.page_is_dark(1))
        self.set_desktop_scheme("prefer-light")  # the desktop's wish comes first
        self.assertFalse(self.page_is_dark(2, 10))
        self.set_desktop_scheme("default")  # and GTK's setting is back
        self.assertTrue(self.page_is_dark(3, 10))

    def test_gtks_own_setting_without_a_session_bus(self):
        self.set_gtk_setting(dark=True)
        self.launch_and_wait_for_window(extra_env={"DBUS_SESSION_BUS_ADDRESS": "disabled:"})
        self.assertTrue(self.page_is_dark(1))


if __name__ == "__main__":
    unittest.main()
