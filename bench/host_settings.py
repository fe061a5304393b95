"""The settings load on the host build: speed against Debian's inih with the
Google Benchmark of bench/settings, peak memory of a load of a large file
with bench/settings/settings_load_peak, and resident memory over many writes
with bench/settings/settings_write_memory."""
import json
import os
import re
import subprocess
from pathlib import Path

from wine_runs import BenchError

# Both read the same file from disk; the panel's load then parses it and reads
# the nine keys, inih hands every entry to a callback that keeps the nine.
LOAD_FILTER = "^BM_(LoadFromDisk|InihFromDisk)/(1|100)$"


def load_speed(host_dir: Path, scratch: Path, repetitions):
    """{"wavedesk": {MiB: MB/s}, "inih": {MiB: MB/s}}, medians of `repetitions` runs."""
    exe = host_dir / "bench" / "settings" / "settings_load_bench"
    if not exe.is_file():
        raise BenchError(f"{exe} is missing: the host build needs libbenchmark-dev")
    out = scratch / "settings_load_bench.json"
    done = subprocess.run([str(exe), f"--benchmark_filter={LOAD_FILTER}", f"--benchmark_repetitions={repetitions}",
                           "--benchmark_report_aggregates_only=true", f"--benchmark_out={out}",
                           "--benchmark_out_format=json"],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=600,
                          env=dict(os.environ, TMPDIR=str(scratch)))
    if done.returncode != 0:
        raise BenchError(f"settings_load_bench failed:\n{done.stderr.decode(errors='replace')}")
    speeds = {"wavedesk": {}, "inih": {}}
    for entry in json.loads(out.read_text())["benchmarks"]:
        if entry.get("aggregate_name") != "median":
            continue
        family, size = entry["run_name"].split("/")
        who = "inih" if family == "BM_InihFromDisk" else "wavedesk"
        speeds[who][int(size)] = entry["bytes_per_second"] / 1e6
    if not speeds["inih"]:
        raise BenchError("settings_load_bench was built without inih: install libinih-dev and reconfigure")
    return speeds


_PEAK = re.compile(r"file (\d+) kB.*peak resident (\d+) kB before the load, (\d+) kB after", re.S)
_MAX_RSS = re.compile(r"Maximum resident set size \(kbytes\): (\d+)")


def load_peak(host_dir: Path, scratch: Path, mib, short_lines):
    """Peak resident memory of loading a file of `mib` MiB, in MB, as the
    program's own high-water mark (VmHWM) and as /usr/bin/time sees it."""
    exe = host_dir / "bench" / "settings" / "settings_load_peak"
    if not exe.is_file():
        raise BenchError(f"{exe} is missing: build the host tree")
    path = scratch / f"peak-{mib}-{'short' if short_lines else 'long'}.ini"
    try:
        subprocess.run([str(exe), "--write", str(path), str(mib)] + (["short"] if short_lines else []),
                       check=True, stdin=subprocess.DEVNULL, timeout=300)
        done = subprocess.run(["/usr/bin/time", "-v", str(exe), str(path)], stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=300)
    finally:
        path.unlink(missing_ok=True)
    report, timing = done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")
    peak, rss = _PEAK.search(report), _MAX_RSS.search(timing)
    if done.returncode != 0 or not peak or not rss:
        raise BenchError(f"settings_load_peak failed (code {done.returncode}):\n{report}\n{timing}")
    file_kb = int(peak.group(1))
    return {"file_mb": file_kb * 1024 / 1e6, "peak_mb": int(peak.group(3)) * 1024 / 1e6,
            "before_mb": int(peak.group(2)) * 1024 / 1e6, "max_rss_mb": int(rss.group(1)) * 1024 / 1e6,
            "report": report.strip()}


_PRESSES = re.compile(r"presses (\d+) resident (\d+) kB")


def write_memory(host_dir: Path, presses):
    """Resident memory in kB after the first thousand presses of Set
    (CurFreq1 and Form1 written each time; the first writes take the memory
    the written entries need) and after `presses`: {"warm_kb", "after_kb"}."""
    exe = host_dir / "bench" / "settings" / "settings_write_memory"
    if not exe.is_file():
        raise BenchError(f"{exe} is missing: build the host tree")
    done = subprocess.run([str(exe), str(presses)], stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    figures = {int(n): int(kb) for n, kb in _PRESSES.findall(done.stdout.decode(errors="replace"))}
    if done.returncode != 0 or 1000 not in figures or presses not in figures:
        raise BenchError(f"settings_write_memory failed (code {done.returncode}):\n{done.stdout.decode(errors='replace')}")
    return {"warm_kb": figures[1000], "after_kb": figures[presses], "samples": figures}
