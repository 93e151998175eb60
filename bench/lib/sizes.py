"""Size: the stripped executable and the .deb from cpack."""
import subprocess
from pathlib import Path

from build import app_executable
from processes import Session
from table import GOALS, fmt


def bench_size(build_dir: Path, session: Session) -> tuple[list[list[str]], list[str]]:
    exe = app_executable(build_dir)
    rows, notes = [], []
    for name, path in (("app", exe), ("bare", build_dir / "bench" / "bench_bare_window")):
        copy = session.tmp / (path.name + ".stripped")
        subprocess.run(["strip", "-o", str(copy), str(path)], check=True)
        size = copy.stat().st_size
        goal = f"≤{GOALS['stripped_bytes'] / 1e6:.1f} MB" if name == "app" else ""
        met = ("yes" if size <= GOALS["stripped_bytes"] else "NO") if name == "app" else ""
        rows.append(["stripped executable", name, "1", fmt(size, "MB"), f"{size} B", "", goal, met])
    for old in build_dir.glob("*.deb"):
        old.unlink()
    cpack = subprocess.run(["cpack", "-G", "DEB"], cwd=build_dir, capture_output=True, text=True)
    debs = sorted(build_dir.glob("*.deb"), key=lambda p: p.stat().st_mtime)
    if cpack.returncode != 0 or not debs:
        said = (cpack.stderr or cpack.stdout).strip().splitlines()
        notes.append("cpack -G DEB made no .deb" + (f": {said[-1]}" if said else ""))
        return rows, notes
    deb = debs[-1]
    installed = subprocess.run(["dpkg-deb", "-f", str(deb), "Installed-Size"], capture_output=True, text=True)
    rows.append([".deb package", deb.name, "1", fmt(deb.stat().st_size, "MB"), f"{deb.stat().st_size} B",
                 f"installed {installed.stdout.strip()} KiB" if installed.returncode == 0 else "", "", ""])
    return rows, notes

