"""Hand-over: a second launch while a first instance runs, against C clients sending the same message."""
import os
import re
import signal
import socket
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

from build import app_executable, socket_path
from processes import Session
from table import GOALS, Series, series_cells


def connectable(path: str) -> bool:
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        try:
            s.connect(path)
            return True
        except OSError:
            return False


def timed_launch(argv: list[str], env: dict, cores: set[int] | None,
                 timeout: float = 10.0) -> tuple[float | None, float, int]:
    """Wall ms from exec to exit (None unless exit 0), CPU ms, exit status. The launch runs on
    `cores` (the thread that spawns it moves there for the moment: a child takes its affinity)."""
    own = os.sched_getaffinity(0)
    if cores:
        os.sched_setaffinity(0, cores)
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, env)
    os.sched_setaffinity(0, own)
    timer = threading.Timer(timeout, lambda: os.kill(pid, signal.SIGKILL) if not done.is_set() else None)
    done = threading.Event()
    timer.start()
    _, status, usage = os.wait4(pid, 0)
    wall = (time.perf_counter_ns() - start) / 1e6
    done.set()
    timer.cancel()
    code = os.waitstatus_to_exitcode(status)
    return (wall if code == 0 else None), (usage.ru_utime + usage.ru_stime) * 1e3, code


def loader_statistics(argv: list[str], env: dict, launches: int = 5) -> dict:
    """The dynamic loader's own figures for one launch (cycle counts: the median of a few)."""
    samples: dict[str, list[int]] = {}
    for _ in range(launches):
        run = subprocess.run(argv, env={**env, "LD_DEBUG": "statistics"}, capture_output=True, text=True,
                             timeout=20)
        for key, pattern in (("startup_cycles", r"total startup time in dynamic loader: (\d+)"),
                             ("relocation_cycles", r"time needed for relocation: (\d+)"),
                             ("load_cycles", r"time needed to load objects: (\d+)"),
                             ("relocations", r"\s number of relocations: (\d+)"),
                             ("cached", r"number of relocations from cache: (\d+)"),
                             ("relative", r"number of relative relocations: (\d+)")):
            if m := re.search(pattern, run.stderr):
                samples.setdefault(key, []).append(int(m[1]))
    stats = {key: int(statistics.median(values)) for key, values in samples.items()}
    objects = subprocess.run(argv, env={**env, "LD_DEBUG": "files"}, capture_output=True, text=True, timeout=20)
    stats["objects"] = len(set(re.findall(r"file=(\S+) \[0\];  needed by", objects.stderr)))
    return stats


def cpu_mhz() -> float | None:
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("cpu MHz"):
            return float(line.split(":")[1])
    return None


def bench_handover(build_dir: Path, session: Session, args) -> tuple[list[list[str]], list[str]]:
    exe = str(app_executable(build_dir))
    client = lambda suffix: str(build_dir / "bench" / f"bench_handover_client{suffix}")
    sock = socket_path(build_dir, session.env["XDG_RUNTIME_DIR"])
    if connectable(sock):
        sys.exit(f"another instance already listens on {sock}; stop it first")
    log = open(session.tmp / "first-instance.log", "a")
    first = session.launch([exe], stdout=log, stderr=log)
    session.helpers.add(first.pid)
    # The linked clients are diagnostics: the C client loading the app's libraries, and only the
    # libraries of the app's portable part (what a launch that defers GTK and WebKit would load).
    contenders = {name: (argv, Series(), Series()) for name, argv in (
        ("app", [exe]),
        ("C client", [client(""), sock, exe]),
        ("C client + app's libraries", [client("_app_libs"), sock, exe]),
        ("C client + ICU, zlib, libstdc++", [client("_portable_libs"), sock, exe]))}
    notes = []
    try:
        deadline = time.monotonic() + 30
        while not connectable(sock) and time.monotonic() < deadline:
            time.sleep(0.05)
        if not connectable(sock):
            return [], [f"hand-over skipped: the first instance never listened on {sock}"]
        time.sleep(3)  # let the first instance finish its own start-up
        for round_ in range(args.warmup + args.handover_runs):
            for argv, wall, cpu in contenders.values():
                ms, cpu_ms, code = timed_launch(argv, session.env, session.cores)
                if code != 0:  # it did not hand over; end whatever it left running
                    session.stop(session.own_tree(None))
                if round_ < args.warmup:
                    continue
                if ms is None:
                    wall.failures += 1
                else:
                    wall.values.append(ms)
                    cpu.values.append(cpu_ms)
        if first.poll() is not None:
            notes.append("the first instance exited during the hand-over runs: figures are not hand-overs")
        mhz = cpu_mhz()
        for name, (argv, _, _) in list(contenders.items())[:2]:
            st = loader_statistics(argv, session.env)
            in_ms = (f" ≈ {st['startup_cycles'] / (mhz * 1e3):.1f} ms at {mhz:.0f} MHz"
                     if mhz and "startup_cycles" in st else "")
            notes.append(f"LD_DEBUG=statistics, {name} second launch: {st.get('objects', 0)} shared objects, "
                         f"{st.get('relocations', 0)} symbol relocations ({st.get('cached', 0)} from cache), "
                         f"{st.get('relative', 0)} relative relocations, "
                         f"loader {st.get('startup_cycles', 0)} cycles{in_ms} "
                         f"(relocation {st.get('relocation_cycles', 0)}, loading {st.get('load_cycles', 0)})")
    finally:
        session.helpers.discard(first.pid)
        session.stop(session.own_tree(first.pid))
        first.wait()
    client_wall = contenders["C client"][1]
    rows = []
    for name, (_, wall, cpu) in contenders.items():
        runs, median, spread = series_cells(wall, "ms")
        ratio, goal, met = "", "", ""
        if name != "C client" and wall.median() is not None and client_wall.median():
            ours, floor = wall.median(), client_wall.median()
            ratio = f"{ours / floor:.1f}× C client ({ours - floor:+.1f} ms)"
        if name == "app":
            goal = f"≤{GOALS['handover_ms']:.0f} ms"
            met = "" if wall.median() is None else ("yes" if wall.median() <= GOALS["handover_ms"] else "NO")
        rows.append(["hand-over (2nd launch)", name, runs, median, spread, ratio, goal, met])
        rows.append(["  CPU of 2nd launch", name, *series_cells(cpu, "ms"), "", "", ""])
    return rows, notes

