"""A quiet terminal: a normal run of the app prints nothing, from its start to each way it ends (a
quit, a closed window, SIGTERM, SIGINT), on X11 and on Wayland, in a session with a session bus
and an accessibility bus, as a desktop session has them. What WebKit's web processes print on
their own is named below, and nothing else may appear."""
import re
import signal
import unittest

from harness import CONFIG, AppTestCase, WaylandDisplay

WAYS_TO_END = ("ctrl+q", "ctrl+w", signal.SIGTERM, signal.SIGINT)
# WebKit 2.52's sandboxed web processes (Debian 13) own a name on the accessibility bus, and one
# that ends with the app finds its bus connection closed before it lets the name go.
WEB_PROCESS_NAME = re.compile(r"\((WebKitWebProcess|process):\d+\): GLib-GIO-WARNING \*\*: [\d:.]+: Error releasing name "
                              + re.escape(CONFIG["identifier"]) + r"\.Sandboxed\.WebProcess-[0-9a-f-]+: "
                              r"The connection is closed")


# The sound stack, on a machine with no sound card (CI's): ALSA and OpenAL as GStreamer's sinks
# try them for the intro's sound, where those are installed.
NO_SOUND_CARD = re.compile(r"(ALSA lib |AL lib: ).*")


class QuietOnX11(AppTestCase):
    maxDiff = None
    not_ours = (WEB_PROCESS_NAME, NO_SOUND_CARD)

    def end(self, app, way):
        if isinstance(way, str):
            self.display.run("xdotool", "key", way)
        else:
            app.process.send_signal(way)

    def test_nothing_is_printed_from_start_to_end(self):
        bus = self.session_bus()
        for way in WAYS_TO_END:
            with self.subTest(end=str(way)):
                panels = len(self.service.reports)
                app, _ = self.launch_and_wait_for_window(extra_env={"DBUS_SESSION_BUS_ADDRESS": bus})
                self.assertEqual(len(self.service.wait_report(panels + 1, 30)), panels + 1, "the panel never came")
                self.end(app, way)
                self.assertEqual(app.wait(15), 0)
                printed = [line for line in app.stderr().splitlines()
                           if line and not any(pattern.fullmatch(line) for pattern in self.not_ours)]
                self.assertEqual(printed, [])


class QuietOnWayland(QuietOnX11):
    display_kind = WaylandDisplay
    # GDK in WebKit's web processes, whose sandbox looks like a Flatpak to it, reads the desktop's
    # settings on Wayland from the settings portal only, and says so where the session has none.
    not_ours = (WEB_PROCESS_NAME, NO_SOUND_CARD,
                re.compile(r"\(process:\d+\): Gdk-WARNING \*\*: [\d:.]+: Failed to read portal settings: .*"))

    def end(self, app, way):
        if isinstance(way, str):
            modifier, key = way.split("+")
            self.display.keys("-M", modifier, "-k", key, "-m", modifier)
        else:
            app.process.send_signal(way)


if __name__ == "__main__":
    unittest.main()
