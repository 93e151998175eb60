"""Process trees under /proc: who belongs to a contender, its memory and CPU time, and a private
session (home, runtime folder, bus) to run contenders in."""
import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path


def become_subreaper() -> None:
    """Descendants that daemonise stay below us (the attribute survives exec)."""
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def parent_map() -> dict[int, int]:
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if fields[0] != "Z":
            parents[int(entry)] = int(fields[1])
    return parents


def descendants(roots: set[int], parents: dict[int, int] | None = None) -> set[int]:
    parents = parents if parents is not None else parent_map()
    children: dict[int, list[int]] = {}
    for pid, ppid in parents.items():
        children.setdefault(ppid, []).append(pid)
    found, todo = set(), [r for r in roots if r in parents]
    while todo:
        pid = todo.pop()
        if pid not in found:
            found.add(pid)
            todo.extend(children.get(pid, []))
    return found


def reap() -> None:
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def memory_kib(pid: int) -> tuple[int, int]:
    """(PSS, private) in KiB. Private is the anonymous and the shared-memory part of PSS: the heap,
    stacks and relocated library data a process holds for itself (pages a zygote shared with its
    forks are split among them), and the shared-memory buffers it hands to other processes of its
    tree (Chromium's compositing buffers, WebKit's painted tiles), whatever else on the machine maps
    the same libraries."""
    try:
        lines = Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()[1:]  # after the address line
        fields = dict(line.split(":", 1) for line in lines)
        kib = lambda key: int(fields[key].split()[0]) if key in fields else 0
        return kib("Pss"), kib("Pss_Anon") + kib("Pss_Shmem")
    except (OSError, ValueError):
        pass
    try:  # no smaps_rollup: resident size instead, and no private part
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1]), 0
    except OSError:
        pass
    return 0, 0


def pss_kib(pid: int) -> int:
    return memory_kib(pid)[0]


def cpu_ms(pid: int, reaped_children: bool = True) -> float:
    """CPU time of a process, with that of the children it has reaped unless told."""
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return 0.0
    ticks = sum(int(v) for v in stat[stat.rindex(")") + 2:].split()[11:15 if reaped_children else 13])
    return ticks * 1000.0 / os.sysconf("SC_CLK_TCK")


def command_name(pid: int) -> str:
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


def process_kind(pid: int) -> str:
    """What a process is for: Chromium's role from its --type (and utility sub-type), else its name."""
    try:
        argv = [a for a in Path(f"/proc/{pid}/cmdline").read_bytes().decode(errors="replace").split("\0") if a]
    except OSError:
        return "?"
    if len(argv) == 1:  # Chromium's children rewrite their command line as one string
        argv = argv[0].split(" ")
    if not argv:
        return command_name(pid)
    if Path(argv[0]).name != "chromium":
        return command_name(pid)
    role = next((a.split("=", 1)[1] for a in argv if a.startswith("--type=")), "browser")
    sub = next((a.split("=", 1)[1].rsplit(".", 1)[-1] for a in argv if a.startswith("--utility-sub-type=")), "")
    return f"chromium {role}" + (f" ({sub})" if sub else "")


def pin(pid: int, cores: set[int]) -> None:
    """Every thread of a running process onto these cores."""
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            os.sched_setaffinity(int(task.name), cores)
        except OSError:
            pass


def share_cores(display_pids: set[int], cores: set[int]) -> None:
    """The display's processes onto the contenders' cores, and this process (the sampler, the
    stand-in's threads) off them where the machine has others."""
    for pid in display_pids:
        pin(pid, cores)
    rest = os.sched_getaffinity(0) - cores
    os.sched_setaffinity(0, rest or cores)


def core_times() -> dict[int, tuple[int, int]]:
    """(busy, total) clock ticks of every core since boot."""
    times = {}
    for line in Path("/proc/stat").read_text().splitlines():
        name, *values = line.split()
        if name.startswith("cpu") and name != "cpu":
            ticks = [int(v) for v in values[:8]]
            idle = ticks[3] + ticks[4]
            times[int(name[3:])] = (sum(ticks) - idle, sum(ticks))
    return times


def busy_share(before: dict[int, tuple[int, int]], after: dict[int, tuple[int, int]], core: int) -> float:
    busy, total = (a - b for a, b in zip(after[core], before[core]))
    return busy / total if total else 0.0


def quiet_cores(count: int = 2, seconds: float = 3.0) -> tuple[set[int], dict[int, float]]:
    """The `count` cores least busy over the next `seconds`, and how busy each core was."""
    before = core_times()
    time.sleep(seconds)
    after = core_times()
    usable = os.sched_getaffinity(0)
    shares = {core: busy_share(before, after, core) for core in after if core in usable}
    return set(sorted(shares, key=shares.get)[:count]), shares


class Session:
    """Private home, runtime folder and session bus on the display `env` names; knows which
    processes are its own helpers. The display's own processes (`kept`) outlive the session.
    With `cores`, every contender it launches runs on those cores alone (`launch`); `display_server`
    is the X server's process, whose CPU time the measures read beside each contender's."""

    def __init__(self, env: dict, kept: set[int], cores: set[int] | None = None,
                 display_server: int | None = None) -> None:
        self.cores, self.display_server = cores, display_server
        self.tmp = Path(tempfile.mkdtemp(prefix="zodozu-bench-"))
        home, runtime = self.tmp / "home", self.tmp / "runtime"
        home.mkdir()
        runtime.mkdir(mode=0o700)
        self.env = {k: v for k, v in env.items()
                    if not k.startswith(("XDG_", "DBUS_", "WEBKIT_", "GSK_", "GDK_", "LD_"))}
        self.env.update(HOME=str(home), XDG_RUNTIME_DIR=str(runtime), LANG="C.UTF-8", NO_AT_BRIDGE="1")
        self.kept = set(kept)
        self.helpers: set[int] = set(kept)
        self.bus = None
        if shutil.which("dbus-daemon"):
            # A desktop session always has a bus; without one GApplication skips work a user pays for.
            # The services it starts (portals, accessibility) are the desktop's, not a contender's:
            # as a subreaper the bus keeps them in its own tree, which is never counted.
            self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, stderr=open(self.tmp / "bus.log", "w"),
                                        text=True, env=self.env, preexec_fn=become_subreaper)
            self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.stdout.readline().strip()
            self.helpers.add(self.bus.pid)

    def launch(self, argv: list[str], env: dict | None = None, **popen) -> subprocess.Popen:
        """A contender: on the session's cores, if it has any (and so are all its children)."""
        cores = self.cores
        pinned = (lambda: os.sched_setaffinity(0, cores)) if cores else None
        return subprocess.Popen(argv, env=self.env if env is None else env, preexec_fn=pinned, **popen)

    def display_cpu_ms(self) -> float:
        return cpu_ms(self.display_server, reaped_children=False) if self.display_server else 0.0

    def own_tree(self, root: int | None) -> set[int]:
        """The root's descendants plus orphans handed to us since (not our helpers)."""
        parents = parent_map()
        tree = descendants({root}, parents) if root else set()
        orphans = {pid for pid, ppid in parents.items() if ppid == os.getpid()} - self.helpers - {root}
        return tree | descendants(orphans, parents)

    def stop(self, pids: set[int]) -> None:
        for sig, patience in ((signal.SIGTERM, 5.0), (signal.SIGKILL, 5.0)):
            for pid in pids:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + patience
            while time.monotonic() < deadline:
                reap()
                alive = parent_map()
                pids = {p for p in pids if p in alive}
                if not pids:
                    return
                time.sleep(0.05)

    def close(self) -> None:
        """Ends everything below us, the bus and anything an interrupted run left behind."""
        self.stop(descendants({os.getpid()}) - {os.getpid()} - descendants(self.kept))
        shutil.rmtree(self.tmp, ignore_errors=True)

