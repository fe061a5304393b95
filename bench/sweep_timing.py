"""Sweep timing of wavedesk-send: how evenly the frames of a sweep reach the
far end of the line, natively on Linux and, for wavedesk-send.exe, under Wine,
against the ideal (every interval exactly the dwell, no drift); and the same
points stepped by `wavedesk-send serve` itself (one INITiate of a linear
SWEep over a raw socket), natively.

  bench/sweep_timing.py [--frames N] [--dwell MS] [--only baseline,native,wine,serve]

Each run sweeps N frames at --dwell MS (default 250 at 20 ms) into a pty of
its own; the end-to-end harness's line reader (a thread waiting in select()
on the pty's master side) stamps the arrival of each frame's fifth byte on
the monotonic clock. Printed per run:
the intervals between arrivals (median, mean, standard deviation, 1st and
99th percentile, min, max, all in ms), the drift (last arrival minus first,
minus (N - 1) * dwell) and the sender's own lateness (its printed send time
minus k * dwell). The baseline is a writer in this script that sends the
same frames to the same kind of pty on the same absolute deadlines, with
nothing else to do: what it shows is the spread of the measuring path (the
pty's delivery and the reading thread), which every run shares. Under Wine the prefix is a fresh one of its own (no
display needed: the sender is a console program) with COM1 mapped to the pty.
"""
import argparse
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

import far_end  # noqa: E402
from far_end import FRAME, serving  # noqa: E402

NATIVE = REPO / "build" / "host" / "wavedesk-send"
WIN32 = REPO / "build" / "win32" / "wavedesk-send.exe"


class FarEnd(far_end.FarEnd):
    """The far end, every frame's arrival counted from the last forget()."""

    _since = 0

    @property
    def arrivals(self):
        return self.arrival_times(self._since)

    def forget(self):
        """Frames so far do not count (a server's switching on)."""
        self._since = self.frames() * FRAME


def percentile(values, p):
    values = sorted(values)
    index = min(len(values) - 1, max(0, round(p / 100 * (len(values) - 1))))
    return values[index]


def report(name, far, printed, frames, dwell):
    arrivals = far.arrivals
    if len(arrivals) != frames:
        raise SystemExit(f"{name}: {len(arrivals)} of {frames} frames arrived")
    intervals = [(b - a) / 1e6 for a, b in zip(arrivals, arrivals[1:])]
    drift = (arrivals[-1] - arrivals[0]) / 1e6 - (frames - 1) * dwell
    lateness = [float(line.split(" t=")[1].split(" ms")[0]) - k * dwell for k, line in enumerate(printed)]
    print(f"{name:8} intervals ms: median {statistics.median(intervals):.3f}  mean {statistics.mean(intervals):.3f}  "
          f"sd {statistics.pstdev(intervals):.3f}  p1 {percentile(intervals, 1):.3f}  "
          f"p99 {percentile(intervals, 99):.3f}  min {min(intervals):.3f}  max {max(intervals):.3f}  "
          f"(ideal {dwell:.3f})")
    print(f"{name:8} drift over {frames} frames: {drift:+.3f} ms; sender's lateness ms: "
          f"median {statistics.median(lateness):.3f}  max {max(lateness):.3f}")


def run_baseline(frames, dwell, work):
    far = FarEnd()
    fd = os.open(far.path, os.O_RDWR | os.O_NOCTTY)
    try:
        frame = bytes([0x03, 0x9C, 0xC4, 0x20, 0x00])
        start = time.monotonic_ns()
        printed = []
        for k in range(frames):
            due = start + k * dwell * 1_000_000
            while True:
                left = due - time.monotonic_ns()
                if left <= 0:
                    break
                time.sleep(left / 1e9)
            printed.append(f"n={k} t={(time.monotonic_ns() - start) / 1e6:.3f} ms")
            os.write(fd, frame)
        time.sleep(0.2)
        report("baseline", far, printed, frames, dwell)
    finally:
        os.close(fd)
        far.close()


def sweep_args(frames, dwell):
    return ["sweep", "1", "1000", str(1000 + frames - 1), "1", "--dwell", str(dwell)]


def run_native(frames, dwell, work):
    far = FarEnd()
    try:
        done = subprocess.run([str(NATIVE), "--port", far.path, *sweep_args(frames, dwell)], cwd=work,
                              capture_output=True, text=True, timeout=frames * dwell / 1000 + 30)
        time.sleep(0.2)
        if done.returncode != 0:
            raise SystemExit(f"native sweep failed: {done.stderr}")
        report("native", far, done.stdout.splitlines(), frames, dwell)
    finally:
        far.close()


def run_serve(frames, dwell, work):
    """The same points as sweep_args, as one INITiate of the native server:
    STARt 1000, STOP 1000 + N - 1, N points, TIME N x dwell. Its own
    lateness is unknown (it prints no times): the column shows the far end's
    arrivals against the first one's."""
    from harness.scpi_server import ask  # noqa: E402
    with serving(NATIVE, work, line_type=FarEnd) as (far, server):
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            assert ask(s, "OUTP1 ON;*OPC?") == "1"
            time.sleep(0.2)
            far.forget()
            setup = (f"FREQ:MODE SWE;STAR 1000;STOP {1000 + frames - 1};:SWE:POIN {frames};"
                     f"TIME {frames * dwell / 1000}")
            assert ask(s, setup + ";:INIT;*OPC?", timeout=frames * dwell / 1000 + 30) == "1"
            assert ask(s, "SYST:ERR?") == '0,"No error"'
        time.sleep(0.2)
        first = far.arrivals[0]
        printed = [f"n={k} t={(t - first) / 1e6:.3f} ms" for k, t in enumerate(far.arrivals)]
        report("serve", far, printed, frames, dwell)


def run_wine(frames, dwell, work):
    prefix = work / "prefix"
    env = {k: v for k, v in os.environ.items() if not k.startswith("WINE")}
    env.update(WINEPREFIX=str(prefix), WINEARCH="win32", WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree=;mshtml=")
    env.pop("DISPLAY", None)
    quiet = dict(env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    far = FarEnd()
    try:
        subprocess.run(["wineboot", "-i"], timeout=180, **quiet)
        subprocess.run(["wine", "reg", "add", r"HKLM\Software\Wine\Ports", "/v", "COM1", "/d", far.path, "/f"],
                       timeout=60, **quiet)
        subprocess.run(["wineserver", "-k"], timeout=60, **quiet)
        subprocess.run(["wineserver", "-w"], timeout=60, **quiet)
        subprocess.run(["wineserver", "-p"], timeout=60, **quiet)
        # One warm start first, so that the timed run starts as a later one would.
        subprocess.run(["wine", str(WIN32), "--dry-run", "set", "1", "1000"], cwd=work, timeout=60, **quiet)
        out = work / "wine.out"
        with open(out, "w") as stdout:
            code = subprocess.run(["wine", str(WIN32), "--port", "COM1", *sweep_args(frames, dwell)], cwd=work, env=env,
                                  stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.DEVNULL,
                                  timeout=frames * dwell / 1000 + 60).returncode
        time.sleep(0.2)
        if code != 0:
            raise SystemExit(f"wine sweep failed with code {code}")
        report("wine", far, out.read_text().splitlines(), frames, dwell)
    finally:
        far.close()
        subprocess.run(["wineserver", "-k"], timeout=60, **quiet)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--frames", type=int, default=250)
    parser.add_argument("--dwell", type=int, default=20)
    parser.add_argument("--only", default="baseline,native,wine,serve")
    args = parser.parse_args(argv)
    only = args.only.split(",")
    work = Path(tempfile.mkdtemp(prefix="wavedesk-sweep-bench-"))
    try:
        if "baseline" in only:
            run_baseline(args.frames, args.dwell, work)
        if "native" in only:
            run_native(args.frames, args.dwell, work)
        if "wine" in only:
            run_wine(args.frames, args.dwell, work)
        if "serve" in only:
            run_serve(args.frames, args.dwell, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1:])
