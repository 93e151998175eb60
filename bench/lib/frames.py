"""First frame, memory and idle CPU: the contenders launched in turn, run by run."""
import os
import re
import select
import shlex
import shutil
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

from build import ROOT, app_executable
from processes import Session, command_name, cpu_ms, pss_kib
from table import GOALS, Series, ratio_cell, series_cells

PAGE = ROOT / "dist" / "index.html"
PAGE_BACKGROUND = "F6F6F7"
MINIBROWSER = Path("/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/MiniBrowser")

# Rendering paths measured for the app besides its own choice: the GPU path a user gets by naming
# GTK's GL renderer, and the light path named by the user (no GL probe). The bare window runs in
# WebKitGTK's defaults and in the leanest mode.
MODES = {
    "default": {},
    "GPU path": {"GSK_RENDERER": "gl"},
    "cairo+no-compositing": {"GSK_RENDERER": "cairo", "WEBKIT_DISABLE_COMPOSITING_MODE": "1"},
}


@dataclass
class Contender:
    name: str
    argv: list[str]
    env: dict = field(default_factory=dict)
    frame: Series = field(default_factory=Series)
    memory: Series = field(default_factory=Series)  # KiB
    cpu: Series = field(default_factory=Series)  # ms, whole tree, exec to the memory reading
    display_cpu: Series = field(default_factory=Series)  # ms, the X server over the same time
    idle: Series = field(default_factory=Series)  # CPU-seconds per second of the whole tree, idle window
    parts: dict = field(default_factory=dict)  # process name -> (PSS KiB, processes) per run
    idle_parts: dict = field(default_factory=dict)  # process name -> idle CPU-seconds per second, per run


def chromium_argv(profile: Path, page: Path) -> list[str] | None:
    """Chromium showing `page` as an app window of the app's size, or None without Chromium. It plays
    the intro's sound as the app does (a page's sound before any click is otherwise refused);
    its sandbox is off only for root, who cannot have it."""
    chromium = shutil.which("chromium")
    as_root = ["--no-sandbox"] if os.geteuid() == 0 else []
    return [chromium, *as_root, "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required",
            f"--user-data-dir={profile}", "--window-size=1280,800", f"--app={page.as_uri()}"] if chromium else None


def contenders(build_dir: Path, session: Session, only: set[str] | None, extras: list[str]) -> list[Contender]:
    exe = app_executable(build_dir)
    bare = build_dir / "bench" / "bench_bare_window"
    chromium = chromium_argv(session.tmp / "chromium", PAGE)
    found = [
        Contender("app", [str(exe)]),
        Contender("bare", [str(bare), str(PAGE)]),
        Contender("MiniBrowser", [str(MINIBROWSER), PAGE.as_uri()]) if MINIBROWSER.exists() else None,
        Contender("chromium --app", chromium) if chromium else None,
    ]
    for mode, env in MODES.items():
        if mode != "default":
            found.append(Contender(f"app [{mode}]", [str(exe)], env))
    found.append(Contender("bare [cairo+no-compositing]", [str(bare), str(PAGE)],
                           MODES["cairo+no-compositing"]))
    found = [c for c in found if c and (not only or c.name in only)]
    for extra in extras:  # "NAME=[VAR=VALUE ...] COMMAND ARG ...", for one-off comparisons
        name, _, command = extra.partition("=")
        words = shlex.split(command)
        env = {}
        while words and re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", words[0]):
            key, _, value = words.pop(0).partition("=")
            env[key] = value
        found.append(Contender(name, words, env))
    return found


def read_line(stream, timeout: float) -> str:
    ready, _, _ = select.select([stream], [], [], timeout)
    return stream.readline().strip() if ready else ""


def tree_cpu(session: Session, root: int) -> dict[int, float]:
    return {pid: cpu_ms(pid) for pid in session.own_tree(root)}


def run_once(c: Contender, session: Session, watch: Path, settle: float, idle: tuple[float, float] | None,
             record: bool, log) -> str:
    """One launch: first frame, then PSS after `settle` seconds. Returns a short status."""
    timeout = 30.0
    watcher = subprocess.Popen([str(watch), PAGE_BACKGROUND, "600", str(timeout)], stdout=subprocess.PIPE,
                               text=True, env=session.env)
    session.helpers.add(watcher.pid)
    frame_ms = memory = cpu = display_cpu = idle_rate = None
    try:
        if read_line(watcher.stdout, timeout) != "ready":
            if record:
                c.frame.failures += 1
            return "the screen never cleared of the last frame"
        t0 = time.monotonic_ns()
        display_before = session.display_cpu_ms()
        proc = session.launch(c.argv, env={**session.env, **c.env}, stdout=log, stderr=log)
        seen = read_line(watcher.stdout, timeout + 2)
        frame_ms = (int(seen.split()[1]) - t0) / 1e6 if seen.startswith("frame ") else None
        if settle > 0:
            time.sleep(max(0.0, t0 / 1e9 + settle - time.monotonic()))
        exited = proc.poll() is not None
        tree = session.own_tree(proc.pid)
        if not exited and settle > 0:
            by_pid = {p: pss_kib(p) for p in tree}
            memory, cpu = sum(by_pid.values()), sum(cpu_ms(p) for p in tree)
            display_cpu = session.display_cpu_ms() - display_before
            parts: dict[str, tuple[int, int]] = {}
            for pid, kib in by_pid.items():
                total, count = parts.get(command_name(pid), (0, 0))
                parts[command_name(pid)] = (total + kib, count + 1)
            if record:
                for name, part in parts.items():
                    c.parts.setdefault(name, []).append(part)
        if idle and proc.poll() is None:
            time.sleep(max(0.0, t0 / 1e9 + idle[0] - time.monotonic()))
            before = tree_cpu(session, proc.pid)
            time.sleep(max(0.0, t0 / 1e9 + idle[1] - time.monotonic()))
            after = tree_cpu(session, proc.pid)
            if proc.poll() is None:
                per_process: dict[str, float] = {}
                for pid, ms in after.items():
                    name = command_name(pid)
                    per_process[name] = per_process.get(name, 0.0) + (ms - before.get(pid, 0.0)) / 1000 / (idle[1] - idle[0])
                idle_rate = sum(per_process.values())
                if record:
                    for name, rate in per_process.items():
                        c.idle_parts.setdefault(name, []).append(rate)
        session.stop(session.own_tree(proc.pid) | tree)
        proc.wait()
    finally:
        watcher.kill()
        watcher.wait()
        session.helpers.discard(watcher.pid)
    if record:
        for series, value in ((c.frame, frame_ms), (c.memory, memory), (c.cpu, cpu),
                              (c.display_cpu, display_cpu), (c.idle, idle_rate)):
            if value is None and (series is c.frame or (series is c.idle and idle) or
                                  (series is not c.idle and settle > 0)):
                series.failures += 1
            elif value is not None:
                series.values.append(value)
    status = f"{frame_ms:.0f} ms" if frame_ms is not None else f"no frame ({seen or 'watcher silent'})"
    if settle > 0:
        status += f", {memory / 1024:.0f} MiB" if memory else ", exited early"
    if idle_rate is not None:
        status += f", idle {idle_rate:.3f} CPU-s/s"
    return status


def bench_frames(build_dir: Path, session: Session, args) -> list[Contender]:
    watch = build_dir / "bench" / "bench_frame_watch"
    lineup = contenders(build_dir, session, set(args.only.split(",")) if args.only else None, args.extra)
    log = open(session.tmp / "contenders.log", "a")
    for round_ in range(args.warmup + args.runs):
        counted = round_ >= args.warmup
        for c in lineup:
            status = run_once(c, session, watch, args.settle, args.idle_window, counted, log)
            print(f"  round {round_ + 1 - args.warmup if counted else 'warm-up'}: {c.name}: {status}",
                  file=sys.stderr, flush=True)
            time.sleep(0.5)
    return lineup


LEAN = "cairo+no-compositing"


def references(name: str, kind: str) -> list[tuple[str, str, str | None]]:
    """(reference contender, label, goal) pairs a contender's figure is set against."""
    if name == "app" and kind == "frame":
        return [("bare", "bare", "frame_vs_bare"), ("MiniBrowser", "MiniBrowser", "frame_vs_minibrowser"),
                ("chromium --app", "Chromium", "frame_vs_chromium")]
    if name == "app" and kind == "memory":
        return [("bare", "bare", "memory_vs_bare"), ("chromium --app", "Chromium", "memory_vs_chromium")]
    if name == "app" and kind == "cpu":
        return [("bare", "bare", None), ("chromium --app", "Chromium", "cpu_vs_chromium")]
    if kind == "display_cpu":
        return [("chromium --app", "Chromium", None)] if name != "chromium --app" else []
    if kind == "idle":
        return [("chromium --app", "Chromium", None)] if name != "chromium --app" else []
    if name == f"app [{LEAN}]" and kind in ("frame", "memory"):
        return [("app", "app", None), (f"bare [{LEAN}]", "bare same mode", f"{kind}_vs_bare")]
    if name.startswith("app ["):
        return [("app", "app", None)]
    return [] if name == "bare" else [("bare", "bare", None)]


def frame_rows(lineup: list[Contender]) -> list[list[str]]:
    by_name = {c.name: c for c in lineup}
    rows = []
    measures = (("frame", "first frame", "ms", 1.0), ("memory", "memory (PSS)", "MB", 1024.0),
                ("cpu", "CPU, whole tree", "ms", 1.0), ("display_cpu", "CPU, X server", "ms", 1.0),
                ("idle", "idle CPU, whole tree", "CPU-s/s", 1.0))
    for kind, measure, unit, scale in measures:
        for c in lineup:
            s = getattr(c, kind)
            if not s.values and not s.failures:
                continue
            cells = [(ratio_cell(s.median(), getattr(by_name[ref], kind).median(), label, GOALS.get(goal)),
                      label, goal) for ref, label, goal in references(c.name, kind) if ref in by_name]
            ratio = "; ".join(r for (r, _), _, _ in cells if r != "-")
            goal = "; ".join(f"≤{GOALS[g]:.2f}× {label}" for _, label, g in cells if g)
            met = "; ".join(m for (_, m), _, g in cells if g)
            if kind == "idle" and c.name == "app" and s.values:
                goal = f"≤{GOALS['idle_cpu_per_s']:g} CPU-s/s"
                met = "yes" if s.median() <= GOALS["idle_cpu_per_s"] else "NO"
            rows.append([measure, c.name, *series_cells(s, unit, scale), ratio, goal, met])
    return rows


def memory_notes(lineup: list[Contender]) -> list[str]:
    notes = []
    for c in lineup:
        if c.parts:
            parts = sorted(((statistics.median(k for k, _ in v), max(n for _, n in v), name)
                            for name, v in c.parts.items()), reverse=True)
            listed = [f"{name}{f' ×{n}' if n > 1 else ''} {kib * 1024 / 1e6:.1f}" for kib, n, name in parts]
            notes.append(f"PSS by process, {c.name} (median MB): " + ", ".join(listed))
    for c in lineup:
        if c.idle_parts:
            parts = sorted(((statistics.median(v), name) for name, v in c.idle_parts.items()), reverse=True)
            notes.append(f"idle CPU by process, {c.name} (median CPU-s/s): " +
                         ", ".join(f"{name} {rate:.3f}" for rate, name in parts if rate >= 0.0005))
    return notes

