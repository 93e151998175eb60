#!/usr/bin/env python3
"""Where the live panel's processes spend CPU: the app (or Chromium --app) in the live panel case,
profiled with perf once it has settled.

  python3 bench/lib/live_profile.py [--contender app|chromium] [--panel live|heavy|rewrite|rewrite-heavy]
      [--from 60] [--seconds 60] [--frequency 499] [--call-graph dwarf] [--out DIR] [--cores A,B]
      [--env VAR=VALUE ...] [--build-dir build-bench-live] [--no-build]

Builds the app for the stand-in, starts the private display and the stand-in as bench/run does,
launches the contender (on --cores, with the display, as bench/run does) and, at --from seconds
after exec, records the processes of its tree for
--seconds (perf record on the software clock): one perf.data per process kind, with a report by
shared object and one by symbol beside each. Debian's WebKit has no symbols for its internals
(its debug symbols live in Debian's debug archive); perf then shows the shared object and an
address, and names what other libraries and the kernel export.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path[:0] = [str(HERE), str(HERE.parents[1] / "tests" / "e2e")]

from build import app_executable  # noqa: E402
from displays import X11Display  # noqa: E402
from frames import chromium_argv  # noqa: E402
from live_panel import BUILD_DIR, FLOORS, LIGHT_PATH, PANELS, PORT, build_live  # noqa: E402
from panel_standin import PanelServer  # noqa: E402
from smaps_breakdown import breakdown  # noqa: E402
from processes import Session, become_subreaper, cpu_ms, process_kind, quiet_cores, share_cores  # noqa: E402


# Sandbox and bus helpers: nothing to profile there.
IDLE_KINDS = {"bwrap", "xdg-dbus-proxy", "chrome_crashpad"}


def record(pids_by_kind: dict[str, list[int]], seconds: float, out: Path, options: list[str]) -> dict[str, Path]:
    """One perf record per kind, all at once."""
    runs = {}
    for kind, pids in pids_by_kind.items():
        data = out / f"{kind.replace(' ', '_').replace('(', '').replace(')', '')}.perf.data"
        runs[kind] = (data, subprocess.Popen(
            ["perf", "record", *options, "-e", "cpu-clock", "-o", str(data),
             "-p", ",".join(map(str, pids)), "--", "sleep", str(seconds)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    for data, proc in runs.values():
        proc.wait()
    return {kind: data for kind, (data, _) in runs.items()}


def record_cores(cores: set[int], seconds: float, out: Path, options: list[str]) -> Path:
    """Everything that runs on the contender's cores: processes that start during the recording
    (the panel's web process, the intro's last frames) are in it too."""
    data = out / "cores.perf.data"
    subprocess.run(["perf", "record", *options, "-e", "cpu-clock", "-o", str(data), "-C",
                    ",".join(map(str, sorted(cores))), "--", "sleep", str(seconds)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return data


def report(data: Path, by_process: bool = False) -> None:
    first = "comm," if by_process else ""
    for key, suffix in ((f"{first}dso", "by-library"), (f"{first}dso,sym", "by-symbol")):
        text = subprocess.run(["perf", "report", "-i", str(data), "--stdio", "--no-children", "--sort", key,
                               "--percent-limit", "0.5"], capture_output=True, text=True).stdout
        data.with_suffix(f".{suffix}.txt").write_text(text)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--contender", choices=("app", "chromium", *FLOORS), default="app",
                        help="the app, Chromium --app, or a bare window (on the app's light path)")
    parser.add_argument("--panel", choices=sorted(PANELS), default="live")
    parser.add_argument("--cores", default="auto", help="A,B, auto (the 2 quietest) or none")
    parser.add_argument("--smaps", action="store_true",
                        help="also write what each process's private memory is, at --from (smaps_breakdown.py)")
    parser.add_argument("--no-perf", action="store_true", help="no recording: only the other readings")
    parser.add_argument("--damage", action="store_true",
                        help="also count what reaches the screen over the same seconds (bench_damage_meter)")
    parser.add_argument("--whole-cores", action="store_true",
                        help="record everything on the cores (from --from on), by process and library")
    parser.add_argument("--env", action="append", default=[], metavar="VAR=VALUE",
                        help="set for the contender (repeatable)")
    parser.add_argument("--from", dest="start", type=float, default=60.0, help="seconds after exec")
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--frequency", type=int, default=499, help="samples per second of CPU time")
    parser.add_argument("--call-graph", help="perf's --call-graph (dwarf unwinds without frame pointers)")
    parser.add_argument("--out", default="/tmp/live-profile")
    parser.add_argument("--build-dir", default=str(BUILD_DIR))
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    if not shutil.which("perf") and not args.no_perf:
        sys.exit("perf is not installed (Debian: linux-perf); --no-perf reads the rest without it")
    build_dir, out = Path(args.build_dir).resolve(), Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    if not args.no_build:
        build_live(build_dir)
    become_subreaper()
    cores = (None if args.cores == "none" else quiet_cores(2)[0] if args.cores == "auto"
             else {int(v) for v in args.cores.split(",")})
    display = X11Display("1920x1080")
    if cores:
        share_cores(display.pids(), cores)
    session = Session(display.env, display.pids(), cores, display.processes[0].pid)
    session.env.update(dict(v.split("=", 1) for v in args.env))
    server = PanelServer(PORT, shape=PANELS[args.panel])
    try:
        page = build_dir / "desktop" / "generated" / "index.html"
        if args.contender == "app":
            argv = [str(app_executable(build_dir))]
        elif args.contender == "chromium":
            argv = chromium_argv(session.tmp / "chromium", page)
        else:
            argv = [str(build_dir / "bench" / FLOORS[args.contender]), str(page)]
            session.env.update(LIGHT_PATH)
        log = open(out / "contender.log", "w")
        t0 = time.monotonic()
        proc = session.launch(argv, stdout=log, stderr=log)
        time.sleep(max(0.0, t0 + args.start - time.monotonic()))
        display_before = session.display_cpu_ms()
        by_kind: dict[str, list[int]] = {}
        for pid in session.own_tree(proc.pid):
            by_kind.setdefault(process_kind(pid), []).append(pid)
        before = {pid: cpu_ms(pid, reaped_children=False) for pids in by_kind.values() for pid in pids}
        if args.smaps:
            for kind, pids in by_kind.items():
                for pid in pids:
                    rows = breakdown(pid)
                    stem = f"smaps-{kind.replace(' ', '_')}-{pid}"
                    (out / f"{stem}.txt").write_text("".join(f"{kib / 1024:8.1f} MiB  {name}\n" for kib, name in rows[:40]))
                    try:  # the mappings themselves, to look closer
                        (out / f"{stem}.raw").write_text(Path(f"/proc/{pid}/smaps").read_text())
                    except OSError:
                        pass
        options = ["-F", str(args.frequency)] + (["--call-graph", args.call_graph] if args.call_graph else [])
        meter = None
        if args.damage:
            meter = subprocess.Popen([str(build_dir / "bench" / "bench_damage_meter"), str(args.seconds)],
                                     env=session.env, stdout=subprocess.PIPE, text=True)
            session.helpers.add(meter.pid)
        if args.no_perf:
            time.sleep(args.seconds)
            datas = {}
        elif args.whole_cores and cores:
            datas = {"cores": record_cores(cores, args.seconds, out, options)}
        else:
            targets = {k: v for k, v in by_kind.items() if k not in IDLE_KINDS}
            targets["Xvfb"] = [session.display_server]
            datas = record(targets, args.seconds, out, options)
        for kind, pids in sorted(by_kind.items()):
            for pid in pids:
                used = (cpu_ms(pid, reaped_children=False) - before[pid]) / 1000 if pid in before else 0.0
                print(f"{kind} {pid}: {used / args.seconds:.3f} CPU-s/s", flush=True)
        if meter:
            lines = meter.communicate()[0].splitlines()
            (out / "damage.txt").write_text("\n".join(lines) + "\n")
            total = next((l.split()[1:] for l in lines if l.startswith("total")), ["0", "0"])
            window = 1280 * 800
            print(f"screen damage: {total[0]} rectangles, {int(total[1]) / window:.1f} window-sized areas "
                  f"({int(total[1]) / window / args.seconds:.2f} a second)", flush=True)
        print(f"X server: {(session.display_cpu_ms() - display_before) / 1000 / args.seconds:.3f} CPU-s/s", flush=True)
        print(f"panel shown: {server.ready_at is not None}; polls: {server.polls}", flush=True)
        session.stop(session.own_tree(proc.pid))
        proc.wait()
        for kind, data in datas.items():
            if data.exists():
                report(data, by_process=kind == "cores")
        print(f"perf data and reports in {out}")
    finally:
        server.close()
        session.close()
        display.close()


if __name__ == "__main__":
    os.environ.setdefault("PYTHONDONTWRITEBYTECODE", "1")
    main()
