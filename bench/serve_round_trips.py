"""Round trips of wavedesk-send serve: `SOUR1:FREQ <f>;*OPC?` and its answer,
with channel 1 on (so that each sends a frame), one after another over a
loopback TCP connection, against the same frames written by the sender's own
write-and-drain with no network (bench/serve/frame_loop.cpp).

  bench/serve_round_trips.py [--frames N] [--runs R]

Both put their frames into a pty of their own, whose far end is read by the
end-to-end harness's line reader; every frame is counted there. A pty has no
baud rate, so this measures the programs: on a real line the ceiling is the
line's, baud / 50 frames a second (192 at 9600). The two take turns, R runs
each of N frames, after a warm-up; printed: each run's rate, the medians and
their ratio (serve / frame loop). Needs the host build (scripts/build.sh host).
"""
import argparse
import os
import socket
import statistics
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from harness.line_reader import LineReader  # noqa: E402
from harness.private_line import open_raw_pty  # noqa: E402
from harness.scpi_server import Server, ask  # noqa: E402
from harness.util import wait_until  # noqa: E402

SENDER = REPO / "build" / "host" / "wavedesk-send"
FRAME_LOOP = REPO / "build" / "host" / "bench" / "frame_loop"


class FarEnd:
    def __init__(self):
        master, self.keeper, self.path = open_raw_pty()
        self.reader = LineReader(master, "far-end")

    def frames(self):
        return len(self.reader.received()) // 5

    def close(self):
        self.reader.close()
        os.close(self.keeper)


def serve_run(frames, work):
    line = FarEnd()
    server = Server([str(SENDER), "--port", line.path], "127.0.0.1", work / "serve", cwd=work).start()
    try:
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            assert ask(s, "OUTP1 ON;*OPC?") == "1"
            for k in range(100):   # warm-up
                ask(s, f"SOUR1:FREQ {1000 + k};*OPC?")
            before = line.frames()
            start = time.perf_counter()
            for k in range(frames):
                if ask(s, f"SOUR1:FREQ {1000 + k % 1000};*OPC?") != "1":
                    raise SystemExit("serve answered something other than 1")
            seconds = time.perf_counter() - start
        wait_until(lambda: line.frames() - before >= frames, 10, "every frame at the far end")
        return frames / seconds
    finally:
        server.stop()
        line.close()


def loop_run(frames):
    line = FarEnd()
    try:
        subprocess.run([str(FRAME_LOOP), line.path, "100"], check=True, capture_output=True)   # warm-up
        out = subprocess.run([str(FRAME_LOOP), line.path, str(frames)], check=True, capture_output=True,
                             text=True).stdout
        seconds = float(out.split(" in ")[1].split()[0])
        wait_until(lambda: line.frames() >= frames + 100, 10, "every frame at the far end")
        return frames / seconds
    finally:
        line.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--frames", type=int, default=3000)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    for program in (SENDER, FRAME_LOOP):
        if not program.is_file():
            raise SystemExit(f"{program} is missing: scripts/build.sh host")
    work = Path(os.environ.get("TMPDIR", "/tmp")) / f"serve-bench-{os.getpid()}"
    work.mkdir(parents=True, exist_ok=True)
    served, looped = [], []
    for run in range(args.runs):
        served.append(serve_run(args.frames, work))
        looped.append(loop_run(args.frames))
        print(f"run {run + 1}: serve {served[-1]:9.0f} round trips/s   frame loop {looped[-1]:9.0f} frames/s")
    s, l = statistics.median(served), statistics.median(looped)
    print(f"median: serve {s:.0f} round trips/s, frame loop {l:.0f} frames/s, ratio {s / l:.3f}")


if __name__ == "__main__":
    main()
