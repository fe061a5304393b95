"""Rows of the result table: a figure of the panel beside its baseline from
the same run, their ratio and the target, printed as a small table and kept
as JSON."""
import dataclasses
import statistics


@dataclasses.dataclass
class Row:
    name: str
    value: float            # the panel's figure
    baseline_name: str
    baseline: float         # the baseline's figure from the same run (None: an absolute target)
    target: str             # "<=1.20" / ">=1.00" for the ratio; "<=10ms" for the value itself
    ok: bool = None         # None: shown for information, no target
    ratio: float = None
    spread: dict = dataclasses.field(default_factory=dict)

    @staticmethod
    def ratio_row(name, value, baseline_name, baseline, limit, at_least=False, spread=None):
        ratio = value / baseline if baseline else None
        ok = None if limit is None or ratio is None else (ratio >= limit if at_least else ratio <= limit)
        target = "-" if limit is None else f"{'>=' if at_least else '<='}{limit:.2f}"
        return Row(name, value, baseline_name, baseline, target, ok, ratio, spread or {})

    @staticmethod
    def info_row(name, value, baseline_name, baseline, spread=None):
        """Figures shown side by side, without a ratio (CPU times near zero)."""
        return Row(name, value, baseline_name, baseline, "-", None, None, spread or {})

    @staticmethod
    def limit_row(name, value, baseline_name, baseline, limit, unit):
        """A target on the panel's own figure (the baseline is shown beside it)."""
        return Row(name, value, baseline_name, baseline, f"<={limit:g}{unit}", value <= limit, None)


def summary(values):
    """Median and quartiles of a list of samples."""
    values = sorted(values)
    quartiles = statistics.quantiles(values, n=4) if len(values) >= 2 else [values[0]] * 3
    return {"median": statistics.median(values), "q1": quartiles[0], "q3": quartiles[2], "min": values[0],
            "max": values[-1], "n": len(values)}


def _number(value):
    if value is None:
        return "-"
    return f"{value:.0f}" if abs(value) >= 100 else f"{value:.1f}" if abs(value) >= 10 else f"{value:.2f}"


def format_table(rows):
    lines = []
    for row in rows:
        verdict = "info" if row.ok is None else "OK" if row.ok else "MISSED"
        ratio = "-" if row.ratio is None else f"{row.ratio:.2f}"
        lines.append(f"{row.name:<36} wavedesk {_number(row.value):>7}  {row.baseline_name:<16} "
                     f"{_number(row.baseline):>7}  ratio {ratio:>5}  target {row.target:<7} {verdict}")
    return "\n".join(lines)


def as_json(row):
    return dataclasses.asdict(row)
