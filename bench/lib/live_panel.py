"""Panels users live in: the app and Chromium `--app` start on the same intro, hand off to the
stand-in panel (panel_standin.py) on loopback and live in it; memory and CPU are read at marks
after exec.

Each case is one shape of the stand-in: the live panel (400 rows, the chart every 5 s, a poll that
edits 8 rows), the heavy one (5,000 rows, the chart every second), and the same two with a poll that
rewrites 20 rows and the counters whole. At every mark (15, 60 and 180 s by default) each launch's
tree is read: PSS and private memory by process kind, process counts and CPU time, and the X
server's CPU since exec; from the CPU come each phase between marks and the last minute. The
shift keeps one panel open for many minutes and reads the same every minute: private memory's
growth per hour and the CPU it keeps using. A launch counts only once its panel reported its table
on screen.
"""
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

from build import ROOT, app_executable, build
from frames import chromium_argv
from panel_standin import PANEL_PATH, PanelServer, Shape
from processes import Session, cpu_ms, memory_kib, process_kind
from table import GOALS, Series, ratio_cell, series_cells

PORT = 47360
BUILD_DIR = ROOT / "build-bench-live"
LAST_WINDOW = 60.0  # seconds before the last mark: the panel settled and live
SAMPLE_EVERY = 0.5  # seconds between CPU samples
REFERENCE = "chromium --app"
PANELS = {
    "live": Shape(),
    "heavy": Shape(rows=5000, chart_every=1.0),
    "rewrite": Shape(changed=20, rewrite=True),
    "rewrite-heavy": Shape(rows=5000, chart_every=1.0, changed=20, rewrite=True),
}
SHIFT_SETTLED = 3  # minutes before the shift's growth and CPU are read: start and settling left out


# The engine's floors on the app's path without a GPU: GTK's cairo renderer, WebKit not compositing,
# no GL in GDK (GTK 4.8's switch; later GTK 4 reads GDK_DISABLE) and none for WebKit's display.
LIGHT_PATH = {"GSK_RENDERER": "cairo", "WEBKIT_DISABLE_COMPOSITING_MODE": "1", "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
              "WEBKIT_WEB_RENDER_DEVICE_FILE": "/dev/null", "GDK_DEBUG": "gl-disable", "GDK_DISABLE": "gl"}
FLOORS = {"bare": "bench_bare_window", "bare GTK 3": "bench_bare_window_gtk3"}


def build_live(build_dir: Path) -> None:
    """The app built for the stand-in's origin (the intro hands off there), and the bare windows."""
    build(build_dir, f"http://127.0.0.1:{PORT}", ("zunivela-painel", "bench_bare_window", "bench_damage_meter"))
    if subprocess.run(["pkg-config", "--exists", "gtk+-3.0", "webkit2gtk-4.1"]).returncode == 0:
        build(build_dir, f"http://127.0.0.1:{PORT}", ("bench_bare_window_gtk3",))


def panels(names: str, custom: list[str] = ()) -> dict[str, Shape]:
    """Panels by name (`live,heavy`), then `NAME=rows=2000,chart=2,...` ones (settings over the
    named panel's, or the live panel's)."""
    chosen = {}
    for name in filter(None, names.split(",")):
        if name not in PANELS:
            raise SystemExit(f"no panel named {name!r} (one of {', '.join(PANELS)})")
        chosen[name] = PANELS[name]
    for entry in custom:
        name, _, settings = entry.partition("=")
        try:
            chosen[name] = Shape.parse(settings, PANELS.get(name))
        except ValueError as error:
            raise SystemExit(f"--live-panel {entry}: {error}")
    return chosen


@dataclass
class Reading:
    """A tree at one moment after exec."""
    tree_cpu_ms: float  # every process of the tree, ended ones included
    cpu_by_kind: dict[str, float]  # CPU ms by process kind, ended processes included
    display_cpu_ms: float = 0.0  # the X server since exec
    memory: dict[str, list[tuple[int, int]]] = field(default_factory=dict)  # kind -> (PSS, private) KiB each

    def memory_total(self, column: int) -> int:
        return sum(p[column] for procs in self.memory.values() for p in procs)

    def processes(self) -> int:
        return sum(len(procs) for procs in self.memory.values())


@dataclass
class Contender:
    name: str
    argv: list[str]
    ready: Series = field(default_factory=Series)  # ms from exec to the panel's table on screen
    polls: list[int] = field(default_factory=list)
    runs: list[dict[float, Reading]] = field(default_factory=list)  # per counted run: seconds -> reading
    failures: int = 0


class TreeCpu:
    """A tree's CPU time as the sum of each process's own time, sampled often, so that processes which
    end still count (WebKit's sandboxed web processes leave nothing in their parents' children's
    time). What a process spends after its last sample, or in a life shorter than a sample, is lost."""

    def __init__(self, session: Session, root: int) -> None:
        self.session, self.root = session, root
        self.live: dict[int, tuple[float, str]] = {}  # pid -> (own CPU ms, kind)
        self.ended: list[tuple[float, str]] = []
        self.display_start = session.display_cpu_ms()

    def sample(self) -> set[int]:
        tree = self.session.own_tree(self.root)
        self.ended += [self.live.pop(pid) for pid in set(self.live) - tree]
        for pid in tree:
            # The kind is read each time: a forked process takes its own name or role only later.
            self.live[pid] = (cpu_ms(pid, reaped_children=False), process_kind(pid))
        return tree

    def reading(self) -> Reading:
        by_kind: dict[str, float] = {}
        for own, kind in [*self.live.values(), *self.ended]:
            by_kind[kind] = by_kind.get(kind, 0.0) + own
        return Reading(sum(by_kind.values()), by_kind, self.session.display_cpu_ms() - self.display_start)


def stops_for(marks: list[float]) -> tuple[list[float], float]:
    """Moments to read (the marks and the start of the last window), and the window's start."""
    window_start = max(0.0, marks[-1] - LAST_WINDOW)
    return sorted({*marks, window_start} - {0.0}), window_start


def run_once(c: Contender, session: Session, server: PanelServer, marks: list[float], record: bool,
             log) -> str:
    """One launch, read at each mark and at the start of the last window. Returns a short status."""
    server.reset()
    stops, _ = stops_for(marks)
    readings: dict[float, Reading] = {}
    t0 = time.monotonic()
    proc = session.launch(c.argv, stdout=log, stderr=log)
    cpu = TreeCpu(session, proc.pid)
    tree: set[int] = set()
    try:
        for stop in stops:
            while (left := t0 + stop - time.monotonic()) > 0 and proc.poll() is None:
                time.sleep(min(SAMPLE_EVERY, left))
                tree = cpu.sample()
            if proc.poll() is not None:
                break
            readings[stop] = cpu.reading()
            if stop in marks:
                for pid in tree:
                    readings[stop].memory.setdefault(cpu.live[pid][1], []).append(memory_kib(pid))
    finally:
        session.stop(session.own_tree(proc.pid) | tree)
        proc.wait()
    ready = server.ready_at - t0 if server.ready_at else None
    if len(readings) < len(stops) or ready is None:
        if record:
            c.failures += 1
        return "exited early" if len(readings) < len(stops) else "the panel never showed its table"
    if record:
        c.ready.values.append(ready * 1000)
        c.polls.append(server.polls)
        c.runs.append(readings)
    last = readings[marks[-1]]
    return (f"panel shown at {ready:.1f} s, {server.polls} polls; at {marks[-1]:g} s "
            f"{last.memory_total(0) / 1024:.0f} MiB PSS, {last.memory_total(1) / 1024:.0f} MiB private, "
            f"CPU {last.tree_cpu_ms / 1000:.1f} s, X server {last.display_cpu_ms / 1000:.1f} s")


def lineup_for(build_dir: Path, session: Session, args) -> list[Contender]:
    """The app, its variants and Chromium, each with its own profile (kept across cases and rounds,
    as a user's is)."""
    page = build_dir / "desktop" / "generated" / "index.html"  # the intro, handing off to the stand-in
    chromium = chromium_argv(session.tmp / "chromium-live", page)
    app = str(app_executable(build_dir))
    lineup = [Contender("app", [app])]
    for extra in args.live_extra:  # "NAME=VAR=VALUE ...": the app in another environment, for comparisons
        name, _, assignments = extra.partition("=")
        lineup.append(Contender(f"app [{name}]", ["env", *assignments.split(), app]))
    if args.live_floors:  # the bare windows on the same intro, on the app's light path
        light = [f"{k}={v}" for k, v in LIGHT_PATH.items()]
        for name, target in FLOORS.items():
            if (build_dir / "bench" / target).exists():
                lineup.append(Contender(name, ["env", *light, str(build_dir / "bench" / target), str(page)]))
    return lineup + ([Contender(REFERENCE, chromium)] if chromium else [])


def play(lineup: list[Contender], session: Session, server: PanelServer, marks: list[float], warmup: int,
         runs: int, log, label: str) -> None:
    """Warm-up rounds, then counted ones, the contenders interleaved."""
    for round_ in range(warmup + runs):
        counted = round_ >= warmup
        for c in lineup:
            status = run_once(c, session, server, marks, counted, log)
            print(f"  {label} round {round_ + 1 - warmup if counted else 'warm-up'}: {c.name}: {status}",
                  file=sys.stderr, flush=True)
            time.sleep(0.5)


def bench_live(build_dir: Path, session: Session, args) -> tuple[list[list[str]], list[str]]:
    marks = sorted(float(v) for v in args.live_marks.split(","))
    runs = args.live_runs if args.live_runs is not None else min(args.runs, 3)
    chosen = panels(args.live_panels, args.live_panel)
    server = PanelServer(PORT)
    log = open(session.tmp / "live.log", "a")
    rows, notes = [], []
    try:
        for name, shape in chosen.items():
            server.use(shape)
            lineup = lineup_for(build_dir, session, args)
            play(lineup, session, server, marks, args.warmup, runs, log, f"{name} panel")
            rows += live_rows(lineup, marks, f"{name} panel")
            notes.append(f"{name} panel: the stand-in at {server.origin}{PANEL_PATH} ({server.panel.modules} modules "
                         f"in two bundles, {server.panel.js_bytes / 1e6:.2f} MB of JavaScript, {shape.describe()}, "
                         f"DejaVu web fonts); {runs} counted run(s) each after {args.warmup} warm-up round(s), "
                         f"interleaved")
            notes += live_notes(lineup, marks, f"{name} panel")
    finally:
        server.close()
    return rows, notes


def bench_shift(build_dir: Path, session: Session, args, warmed: bool) -> tuple[list[list[str]], list[str]]:
    """One long visit of a panel per contender, read every minute. `warmed`: the live cases ran
    this panel already, so both contenders' caches hold it."""
    minutes = 60 if args.shift_hour else args.shift_minutes
    marks = [60.0 * m for m in range(1, minutes + 1)]
    name, shape = next(iter(panels(args.shift_panel).items()))
    server = PanelServer(PORT, shape=shape)
    log = open(session.tmp / "shift.log", "a")
    lineup = lineup_for(build_dir, session, args)
    try:
        if not warmed:  # fill both caches first
            play(lineup, session, server, [20.0], 1, 0, log, f"shift ({name} panel)")
        play(lineup, session, server, marks, 0, args.shift_runs, log, f"shift ({name} panel)")
    finally:
        server.close()
    return shift_rows(lineup, marks), shift_notes(lineup, marks, name, shape, args.shift_runs)


def median_of(c: Contender, value) -> Series:
    return Series([value(r) for r in c.runs], c.failures)


def phases(marks: list[float]) -> list[tuple[float, float]]:
    return list(zip([0.0, *marks[:-1]], marks))


def window_rate(readings: dict[float, Reading], marks: list[float], by) -> float:
    """CPU-s per second over the last window, of whatever `by` takes from a reading."""
    _, start = stops_for(marks)
    before = by(readings[start]) if start else 0.0
    return (by(readings[marks[-1]]) - before) / 1000 / (marks[-1] - start)


def measure_rows(lineup: list[Contender], measures) -> list[list[str]]:
    """(measure, unit, value of one run's readings, goal) rows, each contender against Chromium."""
    reference = next((c for c in lineup if c.name == REFERENCE), None)
    rows = []
    for measure, unit, value, goal in measures:
        for c in lineup:
            s = Series(c.ready.values, c.failures) if value is None else median_of(c, value)
            ref = None
            if reference and c is not reference:
                ref = reference.ready if value is None else median_of(reference, value)
            ratio, met = ratio_cell(s.median(), ref.median() if ref else None, "Chromium",
                                    GOALS.get(goal) if goal else None)
            goal_text = f"≤{GOALS[goal]:.2f}× Chromium" if goal and c is not reference else ""
            rows.append([measure, c.name, *series_cells(s, unit), ratio if ref else "", goal_text, met])
    return rows


def live_rows(lineup: list[Contender], marks: list[float], label: str) -> list[list[str]]:
    _, start = stops_for(marks)
    measures = [(f"{label}: table shown", "ms", None, None)]
    for m in marks:
        measures.append((f"{label}: tree PSS at {m:g} s", "MB", lambda r, m=m: r[m].memory_total(0) * 1024, None))
        goal = "live_private_vs_chromium" if m == marks[-1] else None
        measures.append((f"{label}: private at {m:g} s", "MB", lambda r, m=m: r[m].memory_total(1) * 1024, goal))
    for a, b in phases(marks):
        measures.append((f"{label}: tree CPU {a:g}–{b:g} s", "ms",
                         lambda r, a=a, b=b: r[b].tree_cpu_ms - (r[a].tree_cpu_ms if a else 0.0),
                         "live_cpu_vs_chromium" if a else "live_start_cpu_vs_chromium"))
    measures.append((f"{label}: tree CPU, last {marks[-1] - start:g} s", "CPU-s/s",
                     lambda r: window_rate(r, marks, lambda x: x.tree_cpu_ms), "live_cpu_vs_chromium"))
    for a, b in phases(marks):
        measures.append((f"{label}: X server CPU {a:g}–{b:g} s", "ms",
                         lambda r, a=a, b=b: r[b].display_cpu_ms - (r[a].display_cpu_ms if a else 0.0), None))
    measures.append((f"{label}: X server CPU, last {marks[-1] - start:g} s", "CPU-s/s",
                     lambda r: window_rate(r, marks, lambda x: x.display_cpu_ms), None))
    measures.append((f"{label}: processes at {marks[-1]:g} s", "processes",
                     lambda r: r[marks[-1]].processes(), None))
    return measure_rows(lineup, measures)


def live_notes(lineup: list[Contender], marks: list[float], label: str) -> list[str]:
    notes = []
    for c in lineup:
        if not c.runs:
            continue
        for m in marks:
            kinds = sorted({k for r in c.runs for k in r[m].memory},
                           key=lambda k: -statistics.median(sum(p[0] for p in r[m].memory.get(k, [])) for r in c.runs))
            listed = []
            for kind in kinds:
                per_run = [sorted(r[m].memory.get(kind, []), reverse=True) for r in c.runs]
                count = max(len(p) for p in per_run)
                total = lambda col: statistics.median(sum(p[col] for p in procs) for procs in per_run) * 1024 / 1e6
                text = f"{kind}{f' ×{count}' if count > 1 else ''} {total(0):.1f}/{total(1):.1f}"
                if count > 1 and max(p[0][0] for p in per_run) >= 5 * 1024:  # each, largest first (median by rank)
                    each = [(statistics.median(p[i][0] for p in per_run if len(p) > i) * 1024 / 1e6,
                             statistics.median(p[i][1] for p in per_run if len(p) > i) * 1024 / 1e6)
                            for i in range(count)]
                    text += " [" + ", ".join(f"{a:.1f}/{b:.1f}" for a, b in each) + "]"
                listed.append(text)
            notes.append(f"{label}, {c.name} at {m:g} s (median MB PSS/private): " + ", ".join(listed))
    _, start = stops_for(marks)
    for c in lineup:
        if not c.runs:
            continue
        kinds = sorted({k for r in c.runs for k in r[marks[-1]].cpu_by_kind},
                       key=lambda k: -statistics.median(r[marks[-1]].cpu_by_kind.get(k, 0.0) for r in c.runs))
        listed = []
        for kind in kinds:
            own = lambda r, t: r[t].cpu_by_kind.get(kind, 0.0) if t else 0.0
            spent = [statistics.median(own(r, b) - own(r, a) for r in c.runs) / 1000 for a, b in phases(marks)]
            rate = statistics.median(window_rate(r, marks, lambda x: x.cpu_by_kind.get(kind, 0.0)) for r in c.runs)
            if max(spent) >= 0.005:
                listed.append(f"{kind} " + "/".join(f"{v:.2f}" for v in spent) + f"; {rate:.3f}")
        spans = "/".join(f"{a:g}–{b:g}" for a, b in phases(marks))
        notes.append(f"{label}, CPU by process kind, {c.name} (median CPU-s in {spans} s; CPU-s/s over the last "
                     f"{marks[-1] - start:g} s): " + ", ".join(listed))
    notes.append(f"{label}, polls answered per run: " +
                 "; ".join(f"{c.name} {', '.join(map(str, c.polls)) or '-'}" for c in lineup))
    return notes


def slope_per_hour(readings: dict[float, Reading], marks: list[float]) -> float:
    """Private memory's growth in bytes per hour: the least-squares line through the minute readings
    once the panel has settled."""
    settled = [m for m in marks if m >= 60.0 * SHIFT_SETTLED] or marks
    if len(settled) < 2:
        return 0.0
    xs, ys = settled, [readings[m].memory_total(1) * 1024 for m in settled]
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs) * 3600


def settled_rate(readings: dict[float, Reading], marks: list[float], by) -> float:
    """CPU-s per second from the settled minute to the shift's end."""
    start = next((m for m in marks if m >= 60.0 * SHIFT_SETTLED), marks[0])
    return (by(readings[marks[-1]]) - by(readings[start])) / 1000 / max(1.0, marks[-1] - start)


def shift_rows(lineup: list[Contender], marks: list[float]) -> list[list[str]]:
    settled = int(next((m for m in marks if m >= 60.0 * SHIFT_SETTLED), marks[0]) // 60)
    end = int(marks[-1] // 60)
    measures = [(f"shift: private at {settled} min", "MB", lambda r: r[60.0 * settled].memory_total(1) * 1024, None),
                (f"shift: private at {end} min", "MB", lambda r: r[marks[-1]].memory_total(1) * 1024,
                 "live_private_vs_chromium"),
                (f"shift: tree CPU {settled}–{end} min", "CPU-s/s",
                 lambda r: settled_rate(r, marks, lambda x: x.tree_cpu_ms), "live_cpu_vs_chromium"),
                (f"shift: X server CPU {settled}–{end} min", "CPU-s/s",
                 lambda r: settled_rate(r, marks, lambda x: x.display_cpu_ms), None)]
    rows = measure_rows(lineup, measures)
    reference = next((c for c in lineup if c.name == REFERENCE and c.runs), None)
    ref_slope = statistics.median(slope_per_hour(r, marks) for r in reference.runs) if reference else None
    for c in lineup:
        if not c.runs:
            rows.append([f"shift: private growth {settled}–{end} min", c.name, "0", "-", "-", "", "", ""])
            continue
        slopes = [slope_per_hour(r, marks) for r in c.runs]
        median = statistics.median(slopes)
        cells = [f"{len(slopes)}", f"{median / 1e6:+.1f} MB/h",
                 f"{min(slopes) / 1e6:+.1f} MB/h–{max(slopes) / 1e6:+.1f} MB/h"]
        if c is reference or ref_slope is None:
            rows.append([f"shift: private growth {settled}–{end} min", c.name, *cells, "", "", ""])
            continue
        met = "yes" if median <= max(ref_slope, 0.0) else "NO"
        rows.append([f"shift: private growth {settled}–{end} min", c.name, *cells,
                     f"{(median - ref_slope) / 1e6:+.1f} MB/h against Chromium", "≤ Chromium's", met])
    return rows


def shift_notes(lineup: list[Contender], marks: list[float], name: str, shape: Shape, runs: int) -> list[str]:
    notes = [f"shift: the {name} panel ({shape.describe()}) for {len(marks)} minutes, {runs} run(s) each, "
             f"read every minute; growth is the least-squares slope of private memory from minute "
             f"{SHIFT_SETTLED} on"]
    for c in lineup:
        for i, r in enumerate(c.runs):
            private = " ".join(f"{r[m].memory_total(1) * 1024 / 1e6:.0f}" for m in marks)
            cpu = " ".join(f"{(r[b].tree_cpu_ms - (r[a].tree_cpu_ms if a else 0.0)) / 1000:.2f}"
                           for a, b in phases(marks))
            notes.append(f"shift, {c.name} run {i + 1}: private MB by minute {private}; tree CPU-s by minute {cpu}")
    return notes
