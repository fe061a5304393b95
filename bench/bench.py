"""Measures the panel against baselines run beside it in the same run, and
prints a table of ratios (bench/run.sh builds what it needs, then runs this).

  startup    process start to the main window shown, and to the window
             ready (shown, painted, waiting for input): wavedesk.exe against
             minimal_window.exe, both started by startup_watch.exe
  click      a real click on SetButton1 (channel 1 on) to the fifth byte at
             the far end of the pty, against minimal_sender.exe; the CPU the
             panel uses after each frame and once the frames are drained
  idle       CPU of the panel (and of the wineserver) over ten seconds of
             waiting for events, against minimal_window.exe
  settings   host build: settings load in MB/s against inih, the peak
             memory of loading a 100 MiB file of short and of long lines, and
             the growth of resident memory over a million presses of Set
  --profile  also: the panel's controls alone (minimal_controls.exe) and the
             panel's start-up steps timed one by one (startup_steps.exe)
"""
import argparse
import datetime
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from host_settings import load_peak, load_speed, write_memory
from report import Row, as_json, format_table, summary
from wine_runs import AFTER_FRAME_S, QUIET_AFTER_S, BenchError, WineBench

SECTIONS = ("startup", "click", "idle", "settings")
RATIO_LIMIT = 1.20        # start-up and click to frame, against the baseline
IDLE_LIMIT_MS = 10.0      # "no CPU": below one clock tick of utime+stime over the window
PEAK_LIMIT = 3.0          # peak memory of a load, times the file size
PEAK_MIB = 100
WRITE_PRESSES = 1_000_000
WRITE_GROWTH_LIMIT_KB = 64.0  # resident growth over that many presses of Set: none but the allocator's rounding


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host-dir", type=Path, required=True, help="host build tree")
    parser.add_argument("--win32-dir", type=Path, required=True, help="win32 build tree")
    parser.add_argument("--runs", type=int, default=20, help="start-ups of each program (default 20)")
    parser.add_argument("--warmup", type=int, default=3, help="unrecorded start-ups of each first (default 3)")
    parser.add_argument("--clicks", type=int, default=40, help="clicks on each program (default 40)")
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    parser.add_argument("--repetitions", type=int, default=3, help="repetitions of each settings benchmark")
    parser.add_argument("--only", default=",".join(SECTIONS), help=f"comma list of {', '.join(SECTIONS)}")
    parser.add_argument("--profile", action="store_true", help="also break the panel's start-up down")
    parser.add_argument("--json", type=Path, help="write every figure and sample here")
    parser.add_argument("--tmp", type=Path, default=Path(tempfile.gettempdir()), help="where scratch files go")
    parser.add_argument("--keep", action="store_true", help="keep the Wine prefix and logs")
    args = parser.parse_args(argv)
    args.only = [s.strip() for s in args.only.split(",") if s.strip()]
    unknown = set(args.only) - set(SECTIONS)
    if unknown:
        parser.error(f"unknown sections: {', '.join(sorted(unknown))}")
    return args


def progress(text):
    print(f"[bench] {text}", file=sys.stderr, flush=True)


def startup_rows(bench, args, raw):
    names = ["wavedesk", "minimal_window"] + (["minimal_controls"] if args.profile else [])
    progress(f"start-up: {args.runs} runs of {', '.join(names)} (+{args.warmup} warm-up)")
    samples = bench.startup(names, args.runs, args.warmup)
    raw["startup"] = samples
    stats = {name: {key: summary([s[f"{key}_ms"] for s in runs]) for key in ("shown", "ready")}
             for name, runs in samples.items()}
    rows = [Row.ratio_row(f"startup_{key}_ms", stats["wavedesk"][key]["median"], "minimal_window",
                          stats["minimal_window"][key]["median"], RATIO_LIMIT,
                          spread={n: stats[n][key] for n in names})
            for key in ("shown", "ready")]
    if args.profile:
        rows.append(Row.ratio_row("startup_ready_ms_vs_controls", stats["wavedesk"]["ready"]["median"],
                                  "minimal_controls", stats["minimal_controls"]["ready"]["median"], None))
    return rows


def profile_lines(bench, args, raw):
    progress(f"start-up steps: {args.runs} runs of startup_steps")
    runs = bench.startup_steps(args.runs, args.warmup)
    raw["startup_steps"] = runs
    lines = ["", "where the panel's start-up goes (startup_steps, medians of ms per step):"]
    for index, step in enumerate(runs[0]):
        values = [run[index]["ms"] for run in runs]
        lines.append(f"  {step['step']:<30} {statistics.median(values):8.2f}")
    lines.append(f"  {'total':<30} {statistics.median(run[-1]['end_ms'] for run in runs):8.2f}")
    return lines


def click_rows(bench, args, raw):
    names = ["wavedesk", "minimal_sender"]
    progress(f"click to frame: {args.clicks} clicks on each of {', '.join(names)}")
    results = bench.click_rounds(names, args.clicks)
    raw["click"] = results
    stats = {key: {n: summary(results[n][key]) for n in names}
             for key in ("latency_ms", "cpu_after_ms", "server_after_ms")}
    quiet = {key: {n: max(results[n][key]) for n in names} for key in ("quiet_cpu_ms", "quiet_server_ms")}
    after = f"{AFTER_FRAME_S:g}s"
    rows = [Row.ratio_row("click_to_frame_ms", stats["latency_ms"]["wavedesk"]["median"], "minimal_sender",
                          stats["latency_ms"]["minimal_sender"]["median"], RATIO_LIMIT, spread=stats["latency_ms"]),
            # The fastest quarter: what is left once Wine's input delivery has no delay of its own.
            Row.ratio_row("click_to_frame_ms_q1", stats["latency_ms"]["wavedesk"]["q1"], "minimal_sender",
                          stats["latency_ms"]["minimal_sender"]["q1"], None)]
    for key, label in (("cpu_after_ms", "cpu"), ("server_after_ms", "wineserver_cpu")):
        rows.append(Row.info_row(f"{label}_ms_{after}_after_frame", stats[key]["wavedesk"]["median"],
                                 "minimal_sender", stats[key]["minimal_sender"]["median"], spread=stats[key]))
    rows.append(Row.limit_row(f"cpu_ms_{QUIET_AFTER_S:g}s_after_last_frame", quiet["quiet_cpu_ms"]["wavedesk"],
                              "minimal_sender", quiet["quiet_cpu_ms"]["minimal_sender"], IDLE_LIMIT_MS, "ms"))
    rows.append(Row.info_row(f"wineserver_cpu_ms_{QUIET_AFTER_S:g}s_after_last_frame",
                             quiet["quiet_server_ms"]["wavedesk"], "minimal_sender",
                             quiet["quiet_server_ms"]["minimal_sender"]))
    return rows


def idle_rows(bench, args, raw):
    names = ["wavedesk", "minimal_window"]
    progress(f"idle: {args.idle_seconds:g} s of each of {', '.join(names)}")
    results = {name: bench.idle(name, args.idle_seconds) for name in names}
    raw["idle"] = results
    seconds = f"{args.idle_seconds:g}s"
    panel, base = results["wavedesk"], results["minimal_window"]
    return [
        Row.limit_row(f"idle_cpu_ms_{seconds}", panel["program_run_ms"], "minimal_window", base["program_run_ms"],
                      IDLE_LIMIT_MS, "ms"),
        Row.info_row(f"idle_wakeups_{seconds}", panel["program_switches"], "minimal_window",
                     base["program_switches"]),
        Row.info_row(f"idle_wineserver_cpu_ms_{seconds}", panel["wineserver_run_ms"], "minimal_window",
                     base["wineserver_run_ms"]),
    ]


def settings_rows(args, scratch, raw):
    progress("settings load: Google Benchmark against inih, peak memory of a 100 MiB load, memory over writes")
    speeds = load_speed(args.host_dir, scratch, args.repetitions)
    peaks = {kind: load_peak(args.host_dir, scratch, PEAK_MIB, kind == "short") for kind in ("short", "long")}
    writes = write_memory(args.host_dir, WRITE_PRESSES)
    raw["settings"] = {"MBps": speeds, "peak": peaks, "writes": writes}
    rows = [Row.ratio_row(f"settings_load_MBps_{size}MiB", speeds["wavedesk"][size], "inih", speeds["inih"][size],
                          1.0, at_least=True)
            for size in sorted(speeds["wavedesk"])]
    rows += [Row.ratio_row(f"settings_peak_MB_{PEAK_MIB}MiB_{kind}", peak["peak_mb"], "file", peak["file_mb"],
                           PEAK_LIMIT, spread={"max_rss_mb": peak["max_rss_mb"], "before_mb": peak["before_mb"]})
             for kind, peak in peaks.items()]
    rows.append(Row.limit_row(f"settings_rss_growth_kB_{WRITE_PRESSES}_presses",
                              writes["after_kb"] - writes["warm_kb"], "after_1000_kB", writes["warm_kb"],
                              WRITE_GROWTH_LIMIT_KB, "kB"))
    return rows


def machine():
    wine = subprocess.run(["wine", "--version"], capture_output=True, text=True, stdin=subprocess.DEVNULL)
    return {"cpus": os.cpu_count(), "load_average": os.getloadavg(), "kernel": platform.release(),
            "wine": wine.stdout.strip(), "python": platform.python_version()}


def main(argv):
    args = parse_args(argv)
    root = Path(tempfile.mkdtemp(prefix="wavedesk-bench-", dir=args.tmp))
    started = time.monotonic()
    result = {"date": datetime.datetime.now().isoformat(timespec="seconds"), "machine_before": machine(),
              "options": {k: str(v) if isinstance(v, Path) else v for k, v in vars(args).items()}}
    rows, extra, raw, failed = [], [], {}, False
    try:
        wine_sections = [s for s in ("startup", "click", "idle") if s in args.only]
        if wine_sections or args.profile:
            progress("starting the Wine environment")
            bench = WineBench(root / "wine", args.win32_dir).start()
            try:
                if "startup" in args.only:
                    rows += startup_rows(bench, args, raw)
                if args.profile:
                    extra += profile_lines(bench, args, raw)
                if "click" in args.only:
                    rows += click_rows(bench, args, raw)
                if "idle" in args.only:
                    rows += idle_rows(bench, args, raw)
            finally:
                bench.stop()
        if "settings" in args.only:
            rows += settings_rows(args, root, raw)
    except BenchError as error:
        failed = True
        print(f"bench: {error}", file=sys.stderr)
    finally:
        if args.keep or failed:
            print(f"bench: scratch files kept in {root}", file=sys.stderr)
        else:
            shutil.rmtree(root, ignore_errors=True)

    print(format_table(rows))
    for line in extra:
        print(line)
    result.update(machine_after=machine(), seconds=round(time.monotonic() - started, 1),
                  rows=[as_json(row) for row in rows], samples=raw, failed=failed)
    if args.json:
        args.json.parent.mkdir(parents=True, exist_ok=True)
        args.json.write_text(json.dumps(result, indent=1, default=str) + "\n")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
