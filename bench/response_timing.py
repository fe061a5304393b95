"""The response sweep's own time per point: wavedesk-send response with
--settle 0 against the scope emulator (which answers at once, over
loopback), against a bare client that sends the same frame and the same
requests for each point, in the same order, with no logic of its own.

  bench/response_timing.py [--points N] [--runs R]

Both write their frames into a pty of their own (drained, as the sender
drains), whose far end the emulator reads for the frequency. A point's time
is the time from one point's first request (its timebase) to the next
one's, on the emulator's clock; printed: each run's median per point, the
medians over the runs and their ratio (sender / bare client). The sweep's
time is then the scope's and the settle's, not the program's, when the
ratio is near 1. Needs the host build (scripts/build.sh host).
"""
import argparse
import os
import socket
import statistics
import subprocess
import sys
import termios
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from harness.scope_emulator import ScopeEmulator, last_frame_hz  # noqa: E402
from far_end import FarEnd  # noqa: E402

SENDER = REPO / "build" / "host" / "wavedesk-send"
STEP = 20_000_000 / 10 / 2**32   # the defaults' step
TIMEBASE = ":TIMEBASE:MAIN:SCALE "


def emulator(line):
    scope = ScopeEmulator("rigol", lambda: last_frame_hz(line.reader.received()), scales={1: 0.5, 2: 0.5})
    host, port = scope.serve_raw("127.0.0.1", 0)
    return scope, f"{host}:{port}"


def per_point(scope):
    """The times between one point's timebase request and the next's."""
    starts = [t for line, t in zip(scope.log, scope.log_times) if line.upper().startswith(TIMEBASE)]
    return [b - a for a, b in zip(starts, starts[1:])]


def points_of(scope):
    """The program's requests, point by point (each from its timebase on)."""
    points, current = [], None
    for line in scope.log:
        if line.upper().startswith(TIMEBASE):
            current = []
            points.append(current)
        if current is not None and not line.startswith("(not understood"):
            current.append(line)
    return points


def sender_run(count, work):
    line = FarEnd()
    scope, address = emulator(line)
    try:
        subprocess.run([str(SENDER), "--port", line.path, "response", "--scope", address, "--from", "100", "--to",
                        "100k", "--points", str(count), "--settle", "0"], cwd=work, check=True,
                       capture_output=True, timeout=300)
        scope.wait_idle()
        times = per_point(scope)
        return statistics.median(times), points_of(scope)[:-1]
    finally:
        scope.stop()
        line.close()


def frame(hz):
    word = round(hz / STEP)
    return bytes([3]) + word.to_bytes(4, "little")


def bare_run(count, requests):
    """The same frames and requests: write, drain, ask, read the line."""
    line = FarEnd()
    scope, address = emulator(line)
    host, port = address.rsplit(":", 1)
    fd = os.open(line.path, os.O_RDWR | os.O_NOCTTY)
    try:
        with socket.create_connection((host, int(port)), timeout=10) as s:
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            reader = s.makefile("rb")
            for k in range(count - 1):
                hz = 100 * (1000 ** (k / (count - 1)))
                os.write(fd, frame(hz))
                termios.tcdrain(fd)
                for text in requests[k]:
                    s.sendall(text.encode() + b"\n")
                    if "?" in text:
                        reader.readline()
            reader.close()
        scope.wait_idle()
        return statistics.median(per_point(scope))
    finally:
        os.close(fd)
        scope.stop()
        line.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--points", type=int, default=200)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    if not SENDER.is_file():
        raise SystemExit(f"{SENDER} is missing: scripts/build.sh host")
    work = Path(os.environ.get("TMPDIR", "/tmp")) / f"response-bench-{os.getpid()}"
    work.mkdir(parents=True, exist_ok=True)
    sent, bare = [], []
    for run in range(args.runs):
        median, requests = sender_run(args.points, work)
        sent.append(median)
        bare.append(bare_run(args.points, requests))
        print(f"run {run + 1}: sender {sent[-1] * 1000:7.3f} ms a point   bare client {bare[-1] * 1000:7.3f} ms a point"
              f"   ({sum(len(r) for r in requests) / len(requests):.1f} requests a point)")
    s, b = statistics.median(sent), statistics.median(bare)
    print(f"median: sender {s * 1000:.3f} ms, bare client {b * 1000:.3f} ms a point, ratio {s / b:.3f}")


if __name__ == "__main__":
    main()
