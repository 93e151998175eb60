"""The benchmark's build: its own identifier, the helpers in bench/, and what the build says."""
import json
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
IDENTIFIER = "com.zunivela.zodozu.bench"


def cmake_cache(build: Path) -> dict:
    cache = {}
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if m := re.match(r"^([A-Za-z0-9_]+):[A-Z]+=(.*)$", line):
            cache[m[1]] = m[2]
    return cache


def build(build_dir: Path, service_origin: str | None = None, targets: tuple[str, ...] = ()) -> None:
    """Configures and builds; `service_origin` makes a build whose panel is a stand-in, and
    `targets` limits the build to what a case runs."""
    origin = [f"-DZODOZU_SERVICE_ORIGIN={service_origin}"] if service_origin else []
    subprocess.run(
        ["cmake", "-S", str(ROOT), "-B", str(build_dir), "-G", "Ninja", f"-DZODOZU_IDENTIFIER={IDENTIFIER}",
         "-DZODOZU_BUILD_TESTS=OFF", "-DZODOZU_BENCH=ON", *origin],
        check=True, stdout=subprocess.DEVNULL)
    # By default everything, so cpack later finds nothing left to build (and builds nothing at full
    # parallelism). Progress goes to stderr: stdout carries only the table.
    chosen = [arg for target in targets for arg in ("--target", target)]
    subprocess.run(["cmake", "--build", str(build_dir), "-j2", *chosen], check=True, stdout=sys.stderr)


def app_executable(build_dir: Path) -> Path:
    return build_dir / "desktop" / json.loads((ROOT / "desktop" / "config.json").read_text())["executable"]


def identifier(build_dir: Path) -> str:
    return cmake_cache(build_dir).get("ZODOZU_IDENTIFIER", IDENTIFIER)


def socket_path(build_dir: Path, runtime_folder: str) -> str:
    """Where the app built there listens with this private runtime folder; the shell says."""
    tool = build_dir / "webshell" / "webshell_socket_path"
    return subprocess.run([str(tool), identifier(build_dir), runtime_folder], capture_output=True, text=True,
                          check=True).stdout.rstrip("\n")
