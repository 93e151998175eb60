"""The live panel: the app and Chromium `--app` start on the same intro, hand off to the stand-in
panel (panel_standin.py) on loopback and live in it; memory and CPU are read at marks after exec.

At every mark (15, 60 and 180 s by default) each launch's tree is read: PSS and private memory (the
anonymous part of PSS) by process kind, process counts and CPU time; from the CPU come each phase
between marks and the last minute. A launch counts only once its panel reported its table on screen.
"""
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

from build import ROOT, app_executable, build
from frames import chromium_argv
from panel_standin import PANEL_PATH, ROWS, PanelServer
from processes import Session, cpu_ms, memory_kib, process_kind
from table import GOALS, Series, ratio_cell, series_cells

PORT = 47360
BUILD_DIR = ROOT / "build-bench-live"
LAST_WINDOW = 60.0  # seconds before the last mark: the panel settled and live
SAMPLE_EVERY = 0.5  # seconds between CPU samples
REFERENCE = "chromium --app"


def build_live(build_dir: Path) -> None:
    """The app alone, built for the stand-in's origin (the intro hands off there)."""
    build(build_dir, f"http://127.0.0.1:{PORT}", ("zunivela-painel",))


@dataclass
class Reading:
    """A tree at one moment after exec."""
    tree_cpu_ms: float  # every process of the tree, ended ones included
    cpu_by_kind: dict[str, float]  # CPU ms by process kind, ended processes included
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
        return Reading(sum(by_kind.values()), by_kind)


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
    proc = subprocess.Popen(c.argv, env=session.env, stdout=log, stderr=log)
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
            f"CPU {last.tree_cpu_ms / 1000:.1f} s")


def bench_live(build_dir: Path, session: Session, args) -> tuple[list[list[str]], list[str]]:
    marks = sorted(float(v) for v in args.live_marks.split(","))
    page = build_dir / "desktop" / "generated" / "index.html"  # the intro, handing off to the stand-in
    chromium = chromium_argv(session.tmp / "chromium-live", page)
    app = str(app_executable(build_dir))
    lineup = [Contender("app", [app])]
    for extra in args.live_extra:  # "NAME=VAR=VALUE ...": the app in another environment, for comparisons
        name, _, assignments = extra.partition("=")
        lineup.append(Contender(f"app [{name}]", ["env", *assignments.split(), app]))
    lineup += [Contender(REFERENCE, chromium)] if chromium else []
    server = PanelServer(PORT)
    log = open(session.tmp / "live.log", "a")
    runs = args.live_runs if args.live_runs is not None else min(args.runs, 3)
    try:
        for round_ in range(args.warmup + runs):
            counted = round_ >= args.warmup
            for c in lineup:
                status = run_once(c, session, server, marks, counted, log)
                print(f"  round {round_ + 1 - args.warmup if counted else 'warm-up'}: {c.name}: {status}",
                      file=sys.stderr, flush=True)
                time.sleep(0.5)
    finally:
        server.close()
    notes = [f"live panel: the stand-in at {server.origin}{PANEL_PATH} ({server.panel.modules} modules in two "
             f"bundles, {server.panel.js_bytes / 1e6:.2f} MB of JavaScript, a {ROWS}-row table, a canvas chart "
             f"redrawn every 5 s, a JSON poll every 10 s, DejaVu web fonts); both start on the intro built for "
             f"that origin; {runs} counted run(s) each after {args.warmup} warm-up round(s), interleaved; "
             f"private = the anonymous part of PSS"]
    return live_rows(lineup, marks), notes + live_notes(lineup, marks)


def median_of(c: Contender, value) -> Series:
    return Series([value(r) for r in c.runs], c.failures)


def phases(marks: list[float]) -> list[tuple[float, float]]:
    return list(zip([0.0, *marks[:-1]], marks))


def window_rate(readings: dict[float, Reading], marks: list[float], by) -> float:
    """CPU-s per second over the last window, of whatever `by` takes from a reading."""
    _, start = stops_for(marks)
    before = by(readings[start]) if start else 0.0
    return (by(readings[marks[-1]]) - before) / 1000 / (marks[-1] - start)


def live_rows(lineup: list[Contender], marks: list[float]) -> list[list[str]]:
    reference = next((c for c in lineup if c.name == REFERENCE), None)
    _, start = stops_for(marks)
    measures = [("live panel: table shown", "ms", lambda r: None, None)]
    for m in marks:
        measures.append((f"live panel: tree PSS at {m:g} s", "MB", lambda r, m=m: r[m].memory_total(0) * 1024, None))
        goal = "live_private_vs_chromium" if m == marks[-1] else None
        measures.append((f"live panel: private at {m:g} s", "MB", lambda r, m=m: r[m].memory_total(1) * 1024, goal))
    for a, b in phases(marks):
        measures.append((f"live panel: tree CPU {a:g}–{b:g} s", "ms",
                         lambda r, a=a, b=b: r[b].tree_cpu_ms - (r[a].tree_cpu_ms if a else 0.0),
                         "live_cpu_vs_chromium"))
    measures.append((f"live panel: tree CPU, last {marks[-1] - start:g} s", "CPU-s/s",
                     lambda r: window_rate(r, marks, lambda x: x.tree_cpu_ms), "live_cpu_vs_chromium"))
    measures.append((f"live panel: processes at {marks[-1]:g} s", "processes",
                     lambda r: r[marks[-1]].processes(), None))
    rows = []
    for measure, unit, value, goal in measures:
        for c in lineup:
            s = Series(c.ready.values, c.failures) if measure.endswith("table shown") else median_of(c, value)
            ref = None
            if reference and c is not reference:
                ref = reference.ready if measure.endswith("table shown") else median_of(reference, value)
            ratio, met = ratio_cell(s.median(), ref.median() if ref else None, "Chromium",
                                    GOALS.get(goal) if goal else None)
            goal_text = f"≤{GOALS[goal]:.2f}× Chromium" if goal and c is not reference else ""
            rows.append([measure, c.name, *series_cells(s, unit), ratio if ref else "", goal_text, met])
    return rows


def live_notes(lineup: list[Contender], marks: list[float]) -> list[str]:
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
            notes.append(f"live, {c.name} at {m:g} s (median MB PSS/private): " + ", ".join(listed))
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
        notes.append(f"live CPU by process kind, {c.name} (median CPU-s in {spans} s; CPU-s/s over the last "
                     f"{marks[-1] - start:g} s): " + ", ".join(listed))
    notes.append("live, polls answered per run: " + "; ".join(f"{c.name} {', '.join(map(str, c.polls)) or '-'}"
                                                             for c in lineup))
    return notes
