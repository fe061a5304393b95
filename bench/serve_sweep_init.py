"""A sweep stepped by wavedesk-send serve itself against the same sweep
stepped by its client: 200 points (1000 to 1199 Hz) held 20 ms each, once as
one INITiate of a linear SWEep (then *OPC?), once as the client's own loop of
`SOUR1:FREQ <f>;*OPC?` for each point, holding it for the dwell after the
answer as a script written with time.sleep does, and once as a careful
client's loop that sleeps until start + k x dwell instead.

  bench/serve_sweep_init.py [--points 200] [--dwell 20] [--runs 5]

Each run starts the native server on a pty of its own (bench/far_end.py) and
times, from the client's first write to the answer that ends the sweep, the
whole sweep, and at the far end the intervals between the frames' arrivals
(median, standard deviation) and the drift (last arrival minus first,
minus (points - 1) x dwell). The three take turns; printed: each run's
figures, the medians, and the ratios of each loop's time to INITiate's.
Needs the host build (scripts/build.sh host).
"""
import argparse
import os
import socket
import statistics
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from harness.scpi_server import ask  # noqa: E402
from far_end import serving  # noqa: E402

SENDER = Path(os.environ.get("WAVEDESK_SEND", REPO / "build" / "host" / "wavedesk-send"))


def by_init(s, points, dwell):
    setup = f"FREQ:MODE SWE;STAR 1000;STOP {1000 + points - 1};:SWE:POIN {points};TIME {points * dwell / 1000}"
    return ask(s, setup + ";:INIT;*OPC?", timeout=points * dwell / 1000 + 30)


def by_sleeping_loop(s, points, dwell):
    for k in range(points):
        ask(s, f"SOUR1:FREQ {1000 + k};*OPC?")
        time.sleep(dwell / 1000)
    return "1"


def by_deadline_loop(s, points, dwell):
    start = time.monotonic()
    for k in range(points):
        left = start + k * dwell / 1000 - time.monotonic()
        if left > 0:
            time.sleep(left)
        ask(s, f"SOUR1:FREQ {1000 + k};*OPC?")
    left = start + points * dwell / 1000 - time.monotonic()   # the last point's dwell
    if left > 0:
        time.sleep(left)
    return "1"


WAYS = {"INITiate": by_init, "FREQ;*OPC? + sleep": by_sleeping_loop, "FREQ;*OPC? on deadlines": by_deadline_loop}


def one_run(way, points, dwell, work):
    with serving(SENDER, work) as (line, server):
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            assert ask(s, "OUTP1 ON;*OPC?") == "1"
            time.sleep(0.1)
            since = len(line.reader.received())
            start = time.monotonic()
            assert WAYS[way](s, points, dwell) == "1"
            seconds = time.monotonic() - start
            assert ask(s, "SYST:ERR?") == '0,"No error"'
        time.sleep(0.1)
        times = line.arrival_times(since)
        if len(times) != points:
            raise SystemExit(f"{way}: {len(times)} of {points} frames arrived")
        intervals = [(b - a) / 1e6 for a, b in zip(times, times[1:])]
        drift = (times[-1] - times[0]) / 1e6 - (points - 1) * dwell
        return seconds, statistics.median(intervals), statistics.pstdev(intervals), drift


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--points", type=int, default=200)
    parser.add_argument("--dwell", type=int, default=20)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    if not SENDER.is_file():
        raise SystemExit(f"{SENDER} is missing: scripts/build.sh host")
    work = Path(os.environ.get("TMPDIR", "/tmp")) / f"serve-sweep-bench-{os.getpid()}"
    work.mkdir(parents=True, exist_ok=True)
    results = {way: [] for way in WAYS}
    for run in range(args.runs):
        for way in WAYS:
            results[way].append(one_run(way, args.points, args.dwell, work))
            seconds, median, sd, drift = results[way][-1]
            print(f"run {run + 1} {way:24} {seconds * 1e3:9.1f} ms   intervals median {median:.3f} ms "
                  f"sd {sd:.3f} ms   drift {drift:+.1f} ms")
    ideal = args.points * args.dwell
    init = statistics.median(r[0] for r in results["INITiate"])
    for way, runs in results.items():
        total = statistics.median(r[0] for r in runs)
        print(f"median {way:24} {total * 1e3:9.1f} ms (ideal {ideal} ms), drift "
              f"{statistics.median(r[3] for r in runs):+.1f} ms, ratio to INITiate {total / init:.3f}")


if __name__ == "__main__":
    main()
