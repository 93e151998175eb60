"""Start-up, memory, hand-over, size and URL-parser benchmarks, printed as one table.

Builds build-bench/ (its own identifier, so nothing meets another run's socket), then runs
in a private Xvfb + openbox, and measures the contenders in turn, run by run (A B C ... A B C ...),
after warm-up rounds that are not counted:

  first frame  exec -> the first frame of the intro page on screen (its #F6F6F7 background along
               a few screen rows, seen by bench_frame_watch through X damage)
  memory       PSS of the whole process tree (UI, WebKit network and web processes, zygotes)
               --settle seconds after exec, and the tree's CPU time up to then
  idle         the tree's CPU time per second over --idle FROM,TO seconds after exec (the
               static last frame: the panel is unreachable from the bench)
  hand-over    exec -> exit 0 of a second launch while a first instance runs, against a C client
               that sends the same message; LD_DEBUG=statistics of one launch of each
  size         the stripped executable (page inside) and the .deb from cpack
  url          the URL library's benchmark (url/bench), when this tree has it
  live         panels users live in: app and Chromium hand off from the intro to a stand-in admin panel
               on loopback (live_panel.py), one case per --live-panels shape; memory and CPU (the X
               server's too) at --live-marks seconds after exec
  shift        one panel for --shift-minutes (an hour with --shift-hour), read every minute: private
               memory's growth per hour and the CPU kept using

Every contender runs on the same 2 cores (--cores; by default the 2 quietest a 3 s look finds), and
so does the display server; the bench itself keeps off them.

Usage: bench/run [--runs N] [--warmup N] [--settle S] [--idle FROM,TO] [--only NAME,...] [--skip SECTION,...]
                 [--live-runs N] [--live-marks S,S,...] [--live-panels NAME,...] [--live-panel NAME=SETTINGS]
                 [--shift-minutes N | --shift-hour] [--shift-panel NAME] [--cores auto|none|A,B]
"""

import argparse
import os
import platform
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

from build import ROOT, build
from displays import X11Display
from frames import bench_frames, frame_rows, memory_notes
from handover import bench_handover
from live_panel import BUILD_DIR as LIVE_BUILD_DIR, PANELS, bench_live, bench_shift, build_live
from processes import Session, become_subreaper, busy_share, core_times, quiet_cores, share_cores
from sizes import bench_size
from table import format_table
from url_parser import bench_url

SECTIONS = ("frame", "handover", "size", "url", "live", "shift")


def machine_line() -> str:
    model = next((l.split(":", 1)[1].strip() for l in Path("/proc/cpuinfo").read_text().splitlines()
                  if l.startswith("model name")), platform.machine())
    mem = next(int(l.split()[1]) for l in Path("/proc/meminfo").read_text().splitlines()
               if l.startswith("MemTotal"))
    load = os.getloadavg()
    said = lambda *argv: subprocess.run(argv, capture_output=True, text=True).stdout.strip()
    webkit, gtk = said("pkg-config", "--modversion", "webkitgtk-6.0"), said("pkg-config", "--modversion", "gtk4")
    chromium = said("chromium", "--version") if shutil.which("chromium") else "no chromium"
    return (f"{time.strftime('%Y-%m-%d %H:%M')} · {os.cpu_count()} cores ({model}) · {mem / 1048576:.0f} GiB · "
            f"load {load[0]:.1f} at start · Xvfb 1920x1080x24 + openbox · WebKitGTK {webkit} · GTK {gtk} · "
            f"{chromium}")


def choose_cores(text: str) -> tuple[set[int] | None, dict[int, float]]:
    if text == "none":
        return None, {}
    if text == "auto":
        print("looking for 2 quiet cores ...", file=sys.stderr, flush=True)
        return quiet_cores(2)
    cores = {int(v) for v in text.split(",")}
    before = core_times()
    time.sleep(1.0)
    after = core_times()
    return cores, {c: busy_share(before, after, c) for c in cores}


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=10, help="counted runs per contender (default 10)")
    parser.add_argument("--warmup", type=int, default=1, help="uncounted rounds first (default 1)")
    parser.add_argument("--settle", type=float, default=10.0, help="seconds from exec to the memory reading")
    parser.add_argument("--idle", default="12,22", metavar="FROM,TO",
                        help="seconds after exec over which idle CPU is read (default 12,22; 0 skips)")
    parser.add_argument("--handover-runs", type=int, default=30,
                        help="counted second launches each (default 30)")
    parser.add_argument("--url-repetitions", type=int, default=10)
    parser.add_argument("--only", help="comma-separated contender names for first frame and memory")
    parser.add_argument("--extra", action="append", default=[], metavar="NAME=[VAR=VALUE ...] COMMAND ...",
                        help="one more first-frame/memory contender (repeatable; not filtered by --only)")
    parser.add_argument("--skip", default="", help=f"comma-separated sections to skip: {','.join(SECTIONS)}")
    parser.add_argument("--live-extra", action="append", default=[], metavar="NAME=VAR=VALUE ...",
                        help="one more live-panel contender: the app with these variables set (repeatable)")
    parser.add_argument("--live-runs", type=int, help="counted runs of the live panel (default: --runs, at most 3)")
    parser.add_argument("--live-marks", default="15,60,180", metavar="S,S,...",
                        help="seconds after exec at which the live panel is read (default 15,60,180)")
    parser.add_argument("--live-panels", default=",".join(PANELS), metavar="NAME,...",
                        help=f"the panels measured (default {','.join(PANELS)})")
    parser.add_argument("--live-panel", action="append", default=[], metavar="NAME=rows=N,chart=S,poll=S,changed=N,rewrite=1",
                        help="one more panel, or a named one changed (repeatable)")
    parser.add_argument("--live-floors", action="store_true",
                        help="the bare GTK 4 + WebKitGTK 6.0 and GTK 3 + WebKitGTK 4.1 windows in the panels too")
    parser.add_argument("--shift-minutes", type=int, default=10, help="length of the shift (default 10)")
    parser.add_argument("--shift-hour", action="store_true", help="a shift of an hour")
    parser.add_argument("--shift-panel", default="live", choices=sorted(PANELS), help="the panel of the shift")
    parser.add_argument("--shift-runs", type=int, default=1, help="counted shifts per contender (default 1)")
    parser.add_argument("--cores", default="auto", metavar="auto|none|A,B",
                        help="the cores every contender and the display run on (default: the 2 quietest)")
    parser.add_argument("--build-dir", default=str(ROOT / "build-bench"))
    parser.add_argument("--live-build-dir", default=str(LIVE_BUILD_DIR),
                        help="the app built for the stand-in panel's origin")
    parser.add_argument("--no-build", action="store_true", help="use build-dir as it is")
    args = parser.parse_args()
    build_dir, live_build_dir = Path(args.build_dir).resolve(), Path(args.live_build_dir).resolve()
    skip = set(filter(None, args.skip.split(",")))
    args.idle_window = None if args.idle in ("0", "") else tuple(float(v) for v in args.idle.split(","))

    if not args.no_build:
        if not skip >= set(SECTIONS) - {"live"}:  # some section runs the usual bench build
            build(build_dir)
        if not skip >= {"live", "shift"}:
            build_live(live_build_dir)

    cores, shares = choose_cores(args.cores)
    become_subreaper()
    # The e2e tests' display: Xvfb and openbox are our children, kept out of every contender's tree.
    display = X11Display("1920x1080")
    if cores:
        share_cores(display.pids(), cores)
    session = Session(display.env, display.pids(), cores, display.processes[0].pid)
    started = core_times()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    header = ["measure", "contender", "runs", "median", "spread (min–max)", "ratio", "goal", "met"]
    rows, notes = [], []
    machine = machine_line()
    try:
        if "frame" not in skip:
            print("first frame and memory ...", file=sys.stderr, flush=True)
            lineup = bench_frames(build_dir, session, args)
            rows, notes = rows + frame_rows(lineup), notes + memory_notes(lineup)
        if "handover" not in skip:
            print("hand-over ...", file=sys.stderr, flush=True)
            r, n = bench_handover(build_dir, session, args)
            rows, notes = rows + r, notes + n
        if "size" not in skip:
            print("size ...", file=sys.stderr, flush=True)
            r, n = bench_size(build_dir, session)
            rows, notes = rows + r, notes + n
        if "url" not in skip:
            print("URL parser ...", file=sys.stderr, flush=True)
            r, n = bench_url(build_dir, args)
            rows, notes = rows + r, notes + n
        if "live" not in skip:
            print("live panel ...", file=sys.stderr, flush=True)
            r, n = bench_live(live_build_dir, session, args)
            rows, notes = rows + r, notes + n
        if "shift" not in skip:
            print("shift ...", file=sys.stderr, flush=True)
            warmed = "live" not in skip and args.shift_panel in args.live_panels.split(",")
            r, n = bench_shift(live_build_dir, session, args, warmed)
            rows, notes = rows + r, notes + n
    finally:
        session.close()
        display.close()
    print(machine)
    if cores:
        ended = core_times()
        print("contenders and display on cores " + ", ".join(
            f"{c} (busy {shares[c]:.0%} just before, {busy_share(started, ended, c):.0%} over the run)"
            for c in sorted(cores)))
    plan = []
    if "frame" not in skip:
        plan.append(f"first frame and memory: {args.runs} counted runs each after {args.warmup} warm-up "
                    f"round(s), interleaved; memory {args.settle:g} s after exec"
                    + (f"; idle CPU {args.idle_window[0]:g}–{args.idle_window[1]:g} s after exec"
                       if args.idle_window else ""))
    if "handover" not in skip:
        plan.append(f"hand-over: {args.handover_runs} runs each, interleaved")
    print("; ".join(plan))
    print()
    print(format_table(header, rows))
    for note in notes:
        print(f"- {note}")

