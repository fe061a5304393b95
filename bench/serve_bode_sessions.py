"""A scope's Bode plot sessions with wavedesk-send serve --vxi11: each
`C1:BSWV FRQ,<f>` a whole session as the scope makes it (GETPORT at the
portmapper, over TCP for the X-E family or UDP for the HD family, a TCP
connection to the core port, CREATE_LINK, DEVICE_WRITE, DESTROY_LINK,
close), with channel 1 on so that each sends a frame, against the same
number of bare TCP connect-write-read-close round trips to a trivial echo
(bench/serve/echo.cpp), one after another over loopback from the same
Python client.

  bench/serve_bode_sessions.py [--sessions N] [--runs R] [--previous SENDER]

With --previous, another build of wavedesk-send (an earlier commit's, built
in a worktree of its own) is measured against this one instead: both serve
at once, each with its own portmapper and pty, and the same scope takes
turns between them, N sessions at a time, R times 10 turns for each family;
printed: the median rates and the median of the turns' ratios (this /
previous), which a change of the machine's load between two turns moves
least.

The frames go into a pty whose far end the end-to-end harness's line reader
counts; a pty has no baud rate, so this measures the programs: on a real
line each session also waits for its frame's drain (5 bytes, 5.2 ms at
9600). The three take turns, R runs each of N, after a warm-up; printed:
each run's rate, the medians, the time a session adds to a bare round trip,
and the ratios (sessions / echo round trips). Needs the host build
(scripts/build.sh host).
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

from harness.bode_scope import Scope  # noqa: E402
from harness.loopback import free_portmapper_port  # noqa: E402
from harness.scpi_server import Server, vxi11_ports  # noqa: E402
from harness.util import wait_until  # noqa: E402
from far_end import FarEnd  # noqa: E402

SENDER = REPO / "build" / "host" / "wavedesk-send"
ECHO = REPO / "build" / "host" / "bench" / "echo"


def sessions_run(family, sessions, work):
    line = FarEnd()
    host = "127.0.0.1"
    portmapper = free_portmapper_port(host)
    server = Server([str(SENDER), "--port", line.path, "--vxi11", "--portmapper-port", str(portmapper)], host,
                    work / "serve", cwd=work).start()
    try:
        wait_until(lambda: vxi11_ports(server.lines()), 10, "the VXI-11 start-up lines")
        scope = Scope(family, host, portmapper)
        scope.set_up(1)
        for k in range(50):   # warm-up
            scope.step(1, str(1000 + k))
        before = line.frames()
        start = time.perf_counter()
        for k in range(sessions):
            scope.step(1, str(1000 + k % 1000))
        seconds = time.perf_counter() - start
        wait_until(lambda: line.frames() - before >= sessions, 10, "every frame at the far end")
        return sessions / seconds
    finally:
        server.stop()
        line.close()


def against_previous(previous, family, sessions, turns, work):
    """This build's sessions against the previous build's, turn by turn;
    gives the rates of each and the ratio of each pair of turns."""
    host = "127.0.0.1"
    lines, servers, scopes = [], [], []
    try:
        for sender, name in ((SENDER, "now"), (previous, "before")):
            lines.append(FarEnd())
            portmapper = free_portmapper_port(host)
            servers.append(Server([str(sender), "--port", lines[-1].path, "--vxi11", "--portmapper-port",
                                   str(portmapper)], host, work / f"serve-{family}-{name}", cwd=work).start())
            wait_until(lambda: vxi11_ports(servers[-1].lines()), 10, "the VXI-11 start-up lines")
            scopes.append(Scope(family, host, portmapper))
            scopes[-1].set_up(1)
            for k in range(50):   # warm-up
                scopes[-1].step(1, str(1000 + k))
        rates = ([], [])
        for turn in range(turns):
            for which in ((0, 1) if turn % 2 == 0 else (1, 0)):
                start = time.perf_counter()
                for k in range(sessions):
                    scopes[which].step(1, str(1000 + k % 1000))
                rates[which].append(sessions / (time.perf_counter() - start))
        expected = 1 + 50 + sessions * turns   # the set-up, the warm-up, the turns
        for line in lines:
            wait_until(lambda line=line: line.frames() >= expected, 10, "every frame at the far end")
        return rates[0], rates[1], [a / b for a, b in zip(*rates)]
    finally:
        for server in servers:
            server.stop()
        for line in lines:
            line.close()


def echo_run(round_trips):
    echo = subprocess.Popen([str(ECHO)], stdout=subprocess.PIPE, text=True)
    try:
        port = int(echo.stdout.readline().split()[-1])

        def once(k):
            with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
                s.sendall(f"C1:BSWV FRQ,{1000 + k % 1000}\n".encode())
                if not s.recv(4096):
                    raise SystemExit("the echo answered nothing")
        for k in range(50):   # warm-up
            once(k)
        start = time.perf_counter()
        for k in range(round_trips):
            once(k)
        return round_trips / (time.perf_counter() - start)
    finally:
        echo.kill()
        echo.wait(5)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sessions", type=int, default=1000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--previous", type=Path, help="another build of wavedesk-send, measured beside this one")
    args = parser.parse_args()
    if args.previous is not None and not args.previous.is_file():
        raise SystemExit(f"{args.previous} is missing")
    for program in (SENDER, ECHO):
        if not program.is_file():
            raise SystemExit(f"{program} is missing: scripts/build.sh host")
    work = Path(os.environ.get("TMPDIR", "/tmp")) / f"bode-bench-{os.getpid()}"
    work.mkdir(parents=True, exist_ok=True)
    if args.previous is not None:
        for family in ("X-E", "HD"):
            now, before, ratios = against_previous(args.previous, family, args.sessions, 10 * args.runs, work)
            quartiles = statistics.quantiles(ratios)
            print(f"{family}: this build {statistics.median(now):.0f} sessions/s, the previous "
                  f"{statistics.median(before):.0f}; median of {len(ratios)} turns' ratios "
                  f"{statistics.median(ratios):.3f} (quartiles {quartiles[0]:.3f} to {quartiles[2]:.3f})")
        return
    rates = {"X-E": [], "HD": [], "echo": []}
    for run in range(args.runs):
        rates["X-E"].append(sessions_run("X-E", args.sessions, work))
        rates["HD"].append(sessions_run("HD", args.sessions, work))
        rates["echo"].append(echo_run(args.sessions))
        print(f"run {run + 1}: X-E {rates['X-E'][-1]:7.0f} sessions/s   HD {rates['HD'][-1]:7.0f} sessions/s   "
              f"echo {rates['echo'][-1]:7.0f} round trips/s")
    echo = statistics.median(rates["echo"])
    for family in ("X-E", "HD"):
        median = statistics.median(rates[family])
        added_ms = (1 / median - 1 / echo) * 1000
        print(f"median {family}: {median:.0f} sessions/s against echo {echo:.0f} round trips/s, ratio "
              f"{median / echo:.3f}; a session takes {1000 / median:.3f} ms, {added_ms:.3f} ms more than a "
              "round trip")


if __name__ == "__main__":
    main()
