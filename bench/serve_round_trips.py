"""Round trips of wavedesk-send serve: `SOUR1:FREQ <f>;*OPC?` and its answer,
with channel 1 on (so that each sends a frame), one after another over a
loopback TCP connection, against the same frames written by the sender's own
write-and-drain with no network (bench/serve/frame_loop.cpp), and against a
bare echo server on the same loopback (bench/serve/echo.cpp --keep) sent the
same lines by the same client: the round trip's baseline is the echo's round
trip plus the frame loop's time for one frame. Then a command without an
answer followed by a query (`SOUR2:FREQ <f>` and `SOUR2:FREQ?`) with
pyvisa-py's client as it comes (Nagle on), against the same client with
TCP_NODELAY set on its socket, which pyvisa-py itself cannot set.

  bench/serve_round_trips.py [--frames N] [--runs R] [--pairs P] [--previous SENDER]

With --previous, another build of wavedesk-send (an earlier commit's, built
in a worktree of its own) is measured against this one instead: both serve
at once, each on a pty of its own, and the same client takes turns between
them, N round trips at a time, R times 10 turns; printed: the median rate of
each and the median of the turns' ratios (this / previous), which a change
of the machine's load between two turns moves least.

Serve and the frame loop put their frames into a pty of their own, whose far
end is read by the end-to-end harness's line reader; every frame is counted
there. A pty has no baud rate, so this measures the programs: on a real line
the ceiling is the line's, baud / 50 frames a second (192 at 9600). The
three take turns, R runs each of N frames (or lines), after a warm-up;
printed: each run's figures, the medians and their ratios (serve / frame
loop; serve's round trip / the echo's plus one frame; pyvisa-py's pair as it
comes / with TCP_NODELAY). Needs the host build (scripts/build.sh host) and
python3-pyvisa-py.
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

from harness.scpi_server import Server, ask  # noqa: E402
from harness.util import wait_until  # noqa: E402
from far_end import FarEnd, serving  # noqa: E402

SENDER = Path(os.environ.get("WAVEDESK_SEND", REPO / "build" / "host" / "wavedesk-send"))
FRAME_LOOP = REPO / "build" / "host" / "bench" / "frame_loop"
ECHO_SERVER = REPO / "build" / "host" / "bench" / "echo"
ROUND_TRIP = "SOUR1:FREQ {};*OPC?"


def serve_run(frames, work):
    with serving(SENDER, work) as (line, server):
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            assert ask(s, "OUTP1 ON;*OPC?") == "1"
            for k in range(100):   # warm-up
                ask(s, ROUND_TRIP.format(1000 + k))
            before = line.frames()
            start = time.perf_counter()
            for k in range(frames):
                if ask(s, ROUND_TRIP.format(1000 + k % 1000)) != "1":
                    raise SystemExit("serve answered something other than 1")
            seconds = time.perf_counter() - start
        wait_until(lambda: line.frames() - before >= frames, 10, "every frame at the far end")
        return frames / seconds


def against_previous(previous, frames, turns, work):
    """This build's round trips against the previous build's, turn by turn;
    gives the rates of each and the ratio of each pair of turns."""
    lines, servers, sockets = [], [], []
    try:
        for sender, name in ((SENDER, "serve-now"), (previous, "serve-before")):
            lines.append(FarEnd())
            servers.append(Server([str(sender), "--port", lines[-1].path], "127.0.0.1", work / name,
                                  cwd=work).start())
            s = socket.create_connection(("127.0.0.1", servers[-1].port), timeout=10)
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            sockets.append(s)
            assert ask(s, "OUTP1 ON;*OPC?") == "1"
            for k in range(100):   # warm-up
                ask(s, ROUND_TRIP.format(1000 + k))
        rates = ([], [])
        for turn in range(turns):
            for which in ((0, 1) if turn % 2 == 0 else (1, 0)):
                start = time.perf_counter()
                for k in range(frames):
                    if ask(sockets[which], ROUND_TRIP.format(1000 + k % 1000)) != "1":
                        raise SystemExit("serve answered something other than 1")
                rates[which].append(frames / (time.perf_counter() - start))
        expected = 1 + 100 + frames * turns   # OUTP1 ON, the warm-up, the turns
        for line in lines:
            wait_until(lambda line=line: line.frames() >= expected, 10, "every frame at the far end")
        return rates[0], rates[1], [a / b for a, b in zip(*rates)]
    finally:
        for s in sockets:
            s.close()
        for server in servers:
            server.stop()
        for line in lines:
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


def echo_run(lines):
    echo = subprocess.Popen([str(ECHO_SERVER), "--keep"], stdout=subprocess.PIPE, text=True)
    try:
        port = int(echo.stdout.readline().split()[-1])
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            for k in range(100):   # warm-up
                ask(s, ROUND_TRIP.format(1000 + k))
            start = time.perf_counter()
            for k in range(lines):
                ask(s, ROUND_TRIP.format(1000 + k % 1000))
            return lines / (time.perf_counter() - start)
    finally:
        echo.terminate()
        echo.wait(5)


def write_query_medians(pairs, work):
    """pyvisa-py's write-then-query pair, median seconds: as it comes, and
    with TCP_NODELAY on its socket."""
    import pyvisa
    medians = []
    with serving(SENDER, work, "serve-pairs") as (line, server):
        manager = pyvisa.ResourceManager("@py")
        try:
            for nodelay in (False, True):
                instrument = manager.open_resource(f"TCPIP::127.0.0.1::{server.port}::SOCKET",
                                                   read_termination="\n", write_termination="\n", timeout=5000)
                if nodelay:
                    instrument.visalib.sessions[instrument.session].interface.setsockopt(
                        socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                times = []
                for k in range(pairs + 20):
                    start = time.perf_counter()
                    instrument.write(f"SOUR2:FREQ {1000 + k % 7}")
                    instrument.query("SOUR2:FREQ?")
                    times.append(time.perf_counter() - start)
                instrument.close()
                medians.append(statistics.median(times[20:]))
        finally:
            manager.close()
    return medians


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--frames", type=int, default=3000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--pairs", type=int, default=200)
    parser.add_argument("--previous", type=Path, help="another build of wavedesk-send, measured beside this one")
    args = parser.parse_args()
    if args.previous is not None and not args.previous.is_file():
        raise SystemExit(f"{args.previous} is missing")
    for program in (SENDER, FRAME_LOOP, ECHO_SERVER):
        if not program.is_file():
            raise SystemExit(f"{program} is missing: scripts/build.sh host")
    work = Path(os.environ.get("TMPDIR", "/tmp")) / f"serve-bench-{os.getpid()}"
    work.mkdir(parents=True, exist_ok=True)
    if args.previous is not None:
        now, before, ratios = against_previous(args.previous, args.frames, 10 * args.runs, work)
        print(f"this build {statistics.median(now):.0f} round trips/s, the previous {statistics.median(before):.0f}; "
              f"median of {len(ratios)} turns' ratios {statistics.median(ratios):.3f} "
              f"(quartiles {statistics.quantiles(ratios)[0]:.3f} to {statistics.quantiles(ratios)[2]:.3f})")
        return
    served, looped, echoed, plain, nodelay = [], [], [], [], []
    for run in range(args.runs):
        served.append(serve_run(args.frames, work))
        looped.append(loop_run(args.frames))
        echoed.append(echo_run(args.frames))
        pair, pair_nodelay = write_query_medians(args.pairs, work)
        plain.append(pair)
        nodelay.append(pair_nodelay)
        print(f"run {run + 1}: serve {served[-1]:9.0f} round trips/s   frame loop {looped[-1]:9.0f} frames/s   "
              f"echo {echoed[-1]:9.0f} round trips/s   pyvisa-py pair {pair * 1e3:.3f} ms, "
              f"with TCP_NODELAY {pair_nodelay * 1e3:.3f} ms")
    s, l, e = statistics.median(served), statistics.median(looped), statistics.median(echoed)
    print(f"median: serve {s:.0f} round trips/s, frame loop {l:.0f} frames/s, ratio {s / l:.3f}")
    trip, baseline = 1e6 / s, 1e6 / e + 1e6 / l
    print(f"round trip: serve {trip:.1f} us, echo {1e6 / e:.1f} us + one frame {1e6 / l:.1f} us = {baseline:.1f} us, "
          f"ratio {trip / baseline:.2f}")
    p, n = statistics.median(plain), statistics.median(nodelay)
    print(f"write then query with pyvisa-py ({args.pairs} pairs a run): as it comes {p * 1e3:.3f} ms, "
          f"with TCP_NODELAY {n * 1e3:.3f} ms, ratio {p / n:.2f}")


if __name__ == "__main__":
    main()
