"""A window that has drawn nothing for a while gives its frames' memory back (the light path only,
which Xvfb's software GL always takes)."""
import os
import subprocess
import time
import unittest

from harness import AppTestCase, wait_for

# Text the panel changes once, when the test says: the window then draws one frame, and nothing
# else on the panel moves.
CHANGE_ONCE = ('<p id="muda">antes</p><script>fetch("/sinal").then(() => '
               '{ document.getElementById("muda").textContent = "depois"; });</script>')


class HeapTrims:
    """The moments (time.time()) at which the app's main thread gives free heap pages back: glibc's
    malloc_trim releases them with madvise(MADV_DONTNEED), which nothing else there calls, in one
    burst of calls."""

    def __init__(self, pid, log):
        self.log = log
        # Without -f only the main thread is traced: WebKit's own threads decommit memory of theirs.
        self.tracer = subprocess.Popen(["strace", "-p", str(pid), "-e", "trace=madvise", "-e", "signal=none",
                                        "-ttt", "-o", log], stderr=subprocess.DEVNULL)

    def moments(self):
        try:
            with open(self.log, encoding="utf-8") as trace:
                calls = [float(line.split()[0]) for line in trace if "MADV_DONTNEED" in line]
        except FileNotFoundError:
            return []
        return [at for i, at in enumerate(calls) if i == 0 or at - calls[i - 1] > 1]

    def stop(self):
        self.tracer.terminate()
        self.tracer.wait()


class StillWindow(AppTestCase):
    def test_gives_the_heap_back_30_to_60_seconds_after_its_last_frame(self):
        self.service.panel_extra_html = CHANGE_ONCE
        app, _ = self.launch_and_wait_for_window()
        self.service.wait_report(1, 30)
        trims = HeapTrims(app.process.pid, os.path.join(self.home, "madvise.txt"))
        self.addCleanup(trims.stop)
        # The intro and the panel's first frames are over within a second or two of its report.
        loaded = time.time()
        self.assertTrue(wait_for(trims.moments, 75, interval=1), "a still window never gave its heap back")
        self.assertLess(trims.moments()[0] - loaded, 65)

        # One frame after the heap was given back: 30 s later it is given back again, not 60 s.
        self.service.signal.set()
        drawn = time.time()
        self.assertTrue(wait_for(lambda: len(trims.moments()) > 1, 45, interval=1),
                        "no trim within 45 s of the window's one frame")
        self.assertGreater(trims.moments()[1] - drawn, 25, "trimmed while the window may still draw")

if __name__ == "__main__":
    unittest.main()
