"""The URL library's own benchmark (url/bench), when this tree has it."""
import json
import subprocess
from pathlib import Path

from build import ROOT
from table import Series, fmt, series_cells


def bench_url(build_dir: Path, args) -> tuple[list[list[str]], list[str]]:
    exe = build_dir / "url" / "bench" / "url_bench"
    if not exe.exists():
        reason = "url/bench is not in this tree" if not (ROOT / "url" / "bench").exists() else \
            "url_bench was not built (needs Google Benchmark, glib-2.0 and libcurl)"
        return [["URL parse+serialise", "-", "0", "-", "-", f"skipped: {reason}", "", ""]], []
    # Repetitions interleaved at random, each one kept: the median and spread are ours to take.
    run = subprocess.run([str(exe), "--benchmark_format=json", f"--benchmark_repetitions={args.url_repetitions}",
                          "--benchmark_enable_random_interleaving=true"], capture_output=True, text=True)
    if run.returncode != 0:
        failure = "url_bench failed: " + run.stderr.strip()[-80:]
        return [["URL parse+serialise", "-", "0", "-", "-", failure, "", ""]], []
    per: dict[str, Series] = {}
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("run_type") == "iteration" and "per_url" in b:
            per.setdefault(b["run_name"], Series()).values.append(b["per_url"] * 1e9)
    rows, notes = [], []
    sets = sorted({name.split("/")[0] for name in per})
    for set_name in ["mixed"] + [s for s in sets if s != "mixed"]:
        ours = per.get(f"{set_name}/url")
        if set_name != "mixed":
            cells = [f"{lib} {fmt(per[f'{set_name}/{lib}'].median(), 'ns')}" for lib in ("url", "glib", "curl")
                     if f"{set_name}/{lib}" in per]
            notes.append(f"URL set {set_name}, ns/URL median: " + ", ".join(cells))
            continue
        for lib, label in (("url", "ours"), ("glib", "GLib GUri"), ("curl", "libcurl CURLU")):
            s = per.get(f"mixed/{lib}")
            if not s:
                continue
            runs, median, spread = series_cells(s, "ns")
            ratio = "" if lib == "url" or not ours else f"ours {ours.median() / s.median():.2f}× this"
            rows.append(["URL parse+serialise /URL", label, runs, median, spread, ratio, "", ""])
    return rows, notes

