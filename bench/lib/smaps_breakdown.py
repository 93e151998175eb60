"""What a process's private memory is: its mappings from /proc/PID/smaps summed by what they are
(a library's relocated data by library, the heap, thread stacks, other anonymous regions by
size, shared memory), largest first. A mapping's private part is its anonymous pages (shared
with a zygote's forks or not) and, for shared memory, its PSS; the total of smaps_rollup's
Pss_Anon + Pss_Shmem (the live panel's private memory) is printed above.

  python3 bench/lib/smaps_breakdown.py PID [--top 25]
"""
import argparse
import re
from pathlib import Path


def regions(pid: int):
    """(start, end, name, {field: KiB}) for every mapping."""
    current = None
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        if m := re.match(r"^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$", line):
            if current:
                yield current
            current = (int(m[1], 16), int(m[2], 16), m[3].strip(), {})
        elif current and (f := re.match(r"^(\w+):\s+(\d+) kB", line)):
            current[3][f[1]] = int(f[2])
    if current:
        yield current


def kind_of(name: str, size: int) -> str:
    if not name:
        mib = size / 1048576
        bucket = "≥64 MiB" if mib >= 64 else "8–64 MiB" if mib >= 8 else "1–8 MiB" if mib >= 1 else "<1 MiB"
        return f"anonymous {bucket}"
    if name.startswith(("/memfd:", "/dev/shm", "/SYSV")):
        return f"shared memory {name.split(' ')[0].split('/')[-1][:40]}"
    if name.startswith("["):
        return name
    return Path(name).name


def breakdown(pid: int) -> list[tuple[int, str]]:
    totals: dict[str, int] = {}
    for start, end, name, fields in regions(pid):
        shared_memory = name.startswith(("/memfd:", "/dev/shm", "/SYSV"))
        private = fields.get("Pss", 0) if shared_memory else fields.get("Anonymous", 0)
        if private:
            kind = kind_of(name, end - start)
            totals[kind] = totals.get(kind, 0) + private
    return sorted(((kib, kind) for kind, kib in totals.items()), reverse=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("pid", type=int)
    parser.add_argument("--top", type=int, default=25)
    args = parser.parse_args()
    rows = breakdown(args.pid)
    rollup = dict(line.split(":", 1) for line in Path(f"/proc/{args.pid}/smaps_rollup").read_text().splitlines()[1:])
    kib = lambda key: int(rollup.get(key, "0 kB").split()[0])
    print(f"Pss_Anon + Pss_Shmem {(kib('Pss_Anon') + kib('Pss_Shmem')) / 1024:.1f} MiB; "
          f"mappings below {sum(k for k, _ in rows) / 1024:.1f} MiB")
    for kib, kind in rows[:args.top]:
        print(f"{kib / 1024:8.1f} MiB  {kind}")
