"""Series of measurements, the goals they are held against, and the printed table."""
import statistics
from dataclasses import dataclass, field

GOALS = {
    "frame_vs_bare": 1.10,
    "frame_vs_minibrowser": 1.00,
    "memory_vs_bare": 1.10,
    "memory_vs_chromium": 0.60,
    "cpu_vs_chromium": 1.00,
    "frame_vs_chromium": 1.00,
    "idle_cpu_per_s": 0.02,
    "handover_ms": 50.0,
    "stripped_bytes": 1_500_000,
    "live_private_vs_chromium": 0.70,
    "live_cpu_vs_chromium": 1.00,
    "live_start_cpu_vs_chromium": 1.20,  # the first phase: the intro plays, two web processes start
}


@dataclass
class Series:
    values: list[float] = field(default_factory=list)
    failures: int = 0

    def median(self) -> float | None:
        return statistics.median(self.values) if self.values else None


def fmt(value: float | None, unit: str) -> str:
    if value is None:
        return "-"
    if unit == "ms":
        return f"{value:.1f} ms" if value < 100 else f"{value:.0f} ms"
    if unit == "MB":
        return f"{value / 1e6:.2f} MB"
    if unit == "ns":
        return f"{value:.0f} ns"
    if unit == "CPU-s/s":
        return f"{value:.3f} {unit}"
    return f"{value:g} {unit}"


def series_cells(s: Series, unit: str, scale: float = 1.0) -> tuple[str, str, str]:
    if not s.values:
        return "0", "-", "-"
    vals = [v * scale for v in s.values]
    runs = f"{len(vals)}" + (f" ({s.failures} failed)" if s.failures else "")
    return runs, fmt(statistics.median(vals), unit), f"{fmt(min(vals), unit)}–{fmt(max(vals), unit)}"


def ratio_cell(ours: float | None, reference: float | None, name: str,
               goal: float | None = None) -> tuple[str, str]:
    if not ours or not reference:
        return "-", ""
    ratio = ours / reference
    text = f"{ratio:.2f}× {name}"
    if goal is None:
        return text, ""
    return text, ("yes" if ratio <= goal else "NO")


def format_table(header: list[str], rows: list[list[str]]) -> str:
    widths = [max(len(str(r[i])) for r in [header, *rows]) for i in range(len(header))]
    line = lambda cells: "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
    out = [line(header), "|" + "|".join("-" * (w + 2) for w in widths) + "|", *(line(r) for r in rows)]
    return "\n".join(out)

