"""The web page of wavedesk-send serve measured beside the raw socket, in
one run, each pair taking turns on the same server and line:

- PUT /api/channels/1 with a new frequency (channel 1 on), answered once its
  frame has left the driver, on one kept-alive connection, against the raw
  socket's `SOUR1:FREQ f;*OPC?` round trip, which waits for the same;
- a raw client's `SOUR1:FREQ f;*OPC?` and the event that brings the new
  state to a listening event stream, against that round trip alone;
- the page: its first byte and its whole answer over a fresh connection,
  and its size, against `GET /api/state` on the same;
- a soak: event streams, page loads and PUTs beside raw SCPI clients, all
  at once: every frame the server was asked for reaches the line's far end,
  and the server's open files and resident memory before and after.

  bench/serve_web.py [--requests N] [--runs R] [--soak-seconds S]

Needs the host build (scripts/build.sh host).
"""
import argparse
import json
import os
import socket
import statistics
import sys
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from harness.http_client import EventStream, read_answer, request_bytes  # noqa: E402
from harness.scpi_server import ask  # noqa: E402
from harness.util import wait_until  # noqa: E402
from far_end import serving  # noqa: E402

SENDER = Path(os.environ.get("WAVEDESK_SEND", REPO / "build" / "host" / "wavedesk-send"))


def keep_alive(port):
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def put(sock, port, body, rest=b""):
    data = json.dumps(body).encode()
    sock.sendall(request_bytes("PUT", "/api/channels/1", host=f"127.0.0.1:{port}",
                               fields=["Content-Type: application/json"], body=data))
    answer, rest = read_answer(sock, rest)
    if answer.status != 200:
        raise SystemExit(f"PUT answered {answer.status}: {answer.body[:200]!r}")
    return rest


def put_vs_raw(server, requests):
    """(PUTs a second, raw round trips a second), in turns of 100."""
    web, raw = keep_alive(server.web_port), keep_alive(server.port)
    put_s = raw_s = 0.0
    rest = b""
    for turn in range(requests // 100):
        start = time.perf_counter()
        for k in range(100):
            rest = put(web, server.web_port, {"frequency": 1000 + (turn * 100 + k) % 1000}, rest)
        put_s += time.perf_counter() - start
        start = time.perf_counter()
        for k in range(100):
            if ask(raw, f"SOUR1:FREQ {2000 + (turn * 100 + k) % 1000};*OPC?") != "1":
                raise SystemExit("the raw socket answered something other than 1")
        raw_s += time.perf_counter() - start
    web.close()
    raw.close()
    done = requests // 100 * 100
    return done / put_s, done / raw_s


def event_vs_raw(server, count):
    """Median seconds: a raw set to its event at a stream; the raw round trip."""
    stream = EventStream("127.0.0.1", server.web_port)
    stream.next_state()
    raw = keep_alive(server.port)
    to_event, round_trip = [], []
    for k in range(count):
        f = 3000 + k % 1000
        start = time.perf_counter()
        raw.sendall(f"SOUR1:FREQ {f};*OPC?\n".encode())
        while stream.next_state()["channels"][0]["frequency"] != f:
            pass
        to_event.append(time.perf_counter() - start)
        if raw.recv(16) != b"1\n":
            raise SystemExit("the raw socket answered something other than 1")
        start = time.perf_counter()
        ask(raw, f"SOUR1:FREQ {4000 + k % 1000};*OPC?")
        round_trip.append(time.perf_counter() - start)
        stream.next_state()   # the second set's event
    stream.close()
    raw.close()
    return statistics.median(to_event), statistics.median(round_trip)


def first_byte_and_whole(port, path, count):
    """Median seconds to the first byte and to the whole answer, and its size."""
    first, whole = [], []
    size = 0
    for _ in range(count):
        start = time.perf_counter()
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            s.sendall(request_bytes("GET", path, host=f"127.0.0.1:{port}"))
            data = s.recv(1)
            first.append(time.perf_counter() - start)
            answer, _ = read_answer(s, data)
            whole.append(time.perf_counter() - start)
            size = len(answer.body)
    return statistics.median(first), statistics.median(whole), size


def process_figures(pid):
    """(open files, resident KiB) of the server."""
    files = len(os.listdir(f"/proc/{pid}/fd"))
    rss = next(int(l.split()[1]) for l in Path(f"/proc/{pid}/status").read_text().splitlines()
               if l.startswith("VmRSS:"))
    return files, rss


def soak(server, line, seconds):
    """Streams, page loads and PUTs beside raw clients for `seconds`;
    gives (frames asked for, frames at the far end, figures before, after)."""
    stop = time.monotonic() + seconds
    asked = [0]
    lock = threading.Lock()
    errors = []

    def count(n=1):
        with lock:
            asked[0] += n

    def putter(channel_base):
        s, rest = keep_alive(server.web_port), b""
        k = 0
        while time.monotonic() < stop:
            rest = put(s, server.web_port, {"frequency": channel_base + k % 500}, rest)
            count()
            k += 1
        s.close()

    def raw_client(offset):
        s = keep_alive(server.port)
        k = 0
        while time.monotonic() < stop:
            if ask(s, f"SOUR1:FREQ {offset + k % 500};*OPC?") != "1":
                errors.append("raw")
            count()
            k += 1
        s.close()

    def loader():
        while time.monotonic() < stop:
            first_byte_and_whole(server.web_port, "/", 1)

    def listener():
        stream = EventStream("127.0.0.1", server.web_port)
        while time.monotonic() < stop:
            stream.next_state()
        stream.close()

    before_frames = line.frames()
    before = process_figures(server.process.pid)
    workers = [threading.Thread(target=f, args=a) for f, a in
               [(putter, (5000,)), (putter, (6000,)), (raw_client, (7000,)), (raw_client, (8000,)),
                (loader, ()), (loader, ())] + [(listener, ())] * 6]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    wait_until(lambda: line.frames() - before_frames >= asked[0], 10, "every frame at the far end")
    time.sleep(0.5)
    after = process_figures(server.process.pid)
    if errors:
        raise SystemExit(f"soak: {len(errors)} wrong answers")
    return asked[0], line.frames() - before_frames, before, after


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--requests", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--soak-seconds", type=float, default=20)
    args = parser.parse_args()
    if not SENDER.is_file():
        raise SystemExit(f"{SENDER} is missing: scripts/build.sh host")
    work = Path(os.environ.get("TMPDIR", "/tmp")) / f"serve-web-bench-{os.getpid()}"
    work.mkdir(parents=True, exist_ok=True)
    with serving(SENDER, work, http=True) as (line, server):
        with keep_alive(server.port) as s:
            assert ask(s, "OUTP1 ON;*OPC?") == "1"
        puts, raws, events, trips = [], [], [], []
        for run in range(args.runs):
            p, r = put_vs_raw(server, args.requests)
            e, t = event_vs_raw(server, args.requests // 10)
            puts.append(p), raws.append(r), events.append(e), trips.append(t)
            print(f"run {run + 1}: PUT {p:7.0f}/s  raw {r:7.0f}/s  ratio {p / r:.2f}   "
                  f"set to event {e * 1e6:6.0f} us  raw round trip {t * 1e6:6.0f} us  ratio {e / t:.2f}")
        p, r, e, t = (statistics.median(x) for x in (puts, raws, events, trips))
        print(f"median: PUT {p:.0f}/s, raw SOUR1:FREQ f;*OPC? {r:.0f}/s, ratio {p / r:.2f}")
        print(f"median: a raw set to its event {e * 1e6:.0f} us, the raw round trip {t * 1e6:.0f} us, ratio {e / t:.2f}")
        pf, pw, size = first_byte_and_whole(server.web_port, "/", 200)
        sf, sw, ssize = first_byte_and_whole(server.web_port, "/api/state", 200)
        print(f"the page: {size} bytes, first byte {pf * 1e6:.0f} us, whole {pw * 1e6:.0f} us; "
              f"GET /api/state ({ssize} bytes): first byte {sf * 1e6:.0f} us, whole {sw * 1e6:.0f} us; "
              f"ratio whole {pw / sw:.2f}")
        asked, received, before, after = soak(server, line, args.soak_seconds)
        print(f"soak {args.soak_seconds:.0f} s: frames asked for {asked}, at the far end {received}; "
              f"open files {before[0]} -> {after[0]}, resident {before[1]} -> {after[1]} KiB")
        if asked != received:
            raise SystemExit("soak: frames lost or doubled")


if __name__ == "__main__":
    main()
