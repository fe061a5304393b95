"""wavedesk-send serve with the generator's line stuck: the virtual generator
on a pty of its own, stopped with SIGSTOP so that the pty fills, then
resumed with SIGCONT; with and without --no-resync (a generator that never
drops an unfinished frame). The client whose frame waits for the line is
held; the others are answered meanwhile, what FREQ? says is the last frame
that went out whole, and the generator decodes nothing cut. Then the answers
of one long line, delivered to a client that reads them as they come."""
import os
import re
import signal
import socket
import threading
import time

import pytest

from harness import vxi11_client as vxi11
from harness.scpi_server import Server, ask, connect
from harness.sender import native_sender
from harness.util import wait_until
from harness.virtual_generator import VirtualGenerator, vgen_exe

STEP = 2e6 / 2**32                # hertz per word unit, the default settings
PTY_FRAMES = 20480 // 5           # what a Linux pty holds unread: 20 KiB
STUCK_MS = 110                    # the link's write time-out, one byte


@pytest.fixture(params=[(), ("--no-resync",)], ids=["resync", "no_resync"])
def stuck(request, tmp_path):
    """A generator on a pty and a server on it (native build)."""
    gen = VirtualGenerator(vgen_exe(), link=tmp_path / "gen-line", ini=tmp_path / "no-such.ini",
                           out=tmp_path / "vgen.out", log=tmp_path / "vgen.log", extra=request.param).start()
    server = Server([str(native_sender()), "--port", str(tmp_path / "gen-line")], "127.0.0.1",
                    tmp_path / "serve", cwd=tmp_path).start()
    try:
        yield gen, server
    finally:
        if gen.process.poll() is None:
            gen.process.send_signal(signal.SIGCONT)
        gen.kill()
        if server.process.poll() is None:
            assert server.stop() == 0, server.errors()


def word(hz):
    return round(hz / STEP)


class Pinger(threading.Thread):
    """Another client asking *IDN? over and over; keeps each round trip's time."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.sock = connect("127.0.0.1", port)
        self.times, self.stop = [], threading.Event()

    def run(self):
        while not self.stop.is_set():
            start = time.monotonic()
            ask(self.sock, "*IDN?;OUTP1?")
            self.times.append(time.monotonic() - start)
            time.sleep(0.002)

    def end(self):
        self.stop.set()
        self.join(10)
        self.sock.close()
        return self.times


def fill_pty(link):
    """Fills the pty's buffer as a generator that stopped reading leaves it:
    bytes written beside the server until the pty takes no more."""
    fd = os.open(link, os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
    written = 0
    try:
        while written < 1 << 20:
            try:
                written += os.write(fd, bytes([0x05]))   # never a whole frame for channel 1
            except BlockingIOError:
                return written
    finally:
        os.close(fd)
    raise AssertionError("the pty took 1 MiB and is not full")


def test_a_stuck_line_holds_only_the_client_whose_frame_waits(stuck, tmp_path):
    gen, server = stuck
    with connect("127.0.0.1", server.port) as a:
        assert ask(a, "OUTP1 ON;*OPC?") == "1"
        wait_until(lambda: len(gen.frames()) == 1, 5, "the first frame at the generator")
        gen.process.send_signal(signal.SIGSTOP)
        fill_pty(tmp_path / "gen-line")
        pinger = Pinger(server.port)
        pinger.start()
        time.sleep(0.05)
        # The frame finds no room, waits for the write time-out and is taken
        # back whole; *OPC? answers once it has ended, and queues -240.
        start = time.monotonic()
        assert ask(a, "SOUR1:FREQ 1234;*OPC?") == "1"
        stuck_for = time.monotonic() - start
        time.sleep(0.05)
        times = pinger.end()
        print(f"stuck frame {stuck_for * 1000:.1f} ms; the other client's {len(times)} round trips meanwhile: "
              f"median {sorted(times)[len(times) // 2] * 1000:.2f} ms, max {max(times) * 1000:.2f} ms")
        assert stuck_for >= STUCK_MS / 1000 * 0.9, stuck_for   # (the clock counts whole ms)
        # The other client was answered all along, never near the write time-out.
        assert len(times) > 10
        assert max(times) < STUCK_MS / 1000 / 2, sorted(times)[-5:]
        assert ask(a, "SYST:ERR?;SYST:ERR?") == '-240,"Hardware error";0,"No error"'
        # The frame that failed is never what FREQ? says the generator has.
        assert float(ask(a, "FREQ?")) == word(1000) * STEP
        # Once the generator reads again, the next frame is read whole, and
        # FREQ? says what it decoded.
        gen.process.send_signal(signal.SIGCONT)
        answer = ask(a, "SOUR1:FREQ 1500;*OPC?;FREQ?")
        assert answer.startswith("1;") and float(answer[2:]) == word(1500) * STEP, answer
    wait_until(lambda: any(f" word={word(1500)} " in l for l in gen.frames()), 10,
               "the frame for 1500 Hz at the generator")
    # What the generator decoded, beside the filler the pty kept for it (the
    # part of its buffer a flush of the server's side does not reach).
    decoded = [l for l in gen.lines() if l.startswith(("frame ", "partial frame")) and "05 05 05 05 05" not in l]
    assert len(decoded) == 2 and f" word={word(1000)} " in decoded[0] and f" word={word(1500)} " in decoded[1], decoded
    assert "the frame for channel 1 did not go out whole" in server.errors()
    assert "may hold part of this frame and misread the next one" in server.errors()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def device_write(sock, xid, link, text):
    assert vxi11.device_write(sock, xid, link, text.encode(), 1000, timeout=10) == (0, len(text))


def device_read(sock, xid, link):
    _error, _reason, data = vxi11.device_read(sock, xid, link, 1024, 1000, timeout=10)
    return data.decode().rstrip("\n")


def test_a_vxi11_write_is_answered_once_its_frame_has_ended(tmp_path):
    gen = VirtualGenerator(vgen_exe(), link=tmp_path / "gen-line", ini=tmp_path / "no-such.ini",
                           out=tmp_path / "vgen.out", log=tmp_path / "vgen.log").start()
    server = Server([str(native_sender()), "--port", str(tmp_path / "gen-line"), "--vxi11",
                     f"--portmapper-port={free_port()}"], "127.0.0.1", tmp_path / "serve", cwd=tmp_path).start()
    try:
        wait_until(lambda: any("core channel on port" in l for l in server.lines()), 5, "the core channel")
        core_port = int(next(re.search(r"core channel on port (\d+)", l).group(1) for l in server.lines()
                             if "core channel on port" in l))
        with connect("127.0.0.1", core_port) as s:
            link = vxi11.create_link(s, 1, timeout=10)[1]
            device_write(s, 2, link, "OUTP1 ON\n")
            wait_until(lambda: len(gen.frames()) == 1, 5, "the first frame at the generator")
            gen.process.send_signal(signal.SIGSTOP)
            fill_pty(tmp_path / "gen-line")
            pinger = Pinger(server.port)
            pinger.start()
            time.sleep(0.05)
            start = time.monotonic()
            device_write(s, 3, link, "SOUR1:FREQ 1234;FREQ?\n")
            stuck_for = time.monotonic() - start
            times = pinger.end()
            print(f"VXI-11 write with a stuck frame: {stuck_for * 1000:.1f} ms; the other client's "
                  f"{len(times)} round trips meanwhile, max {max(times) * 1000:.2f} ms")
            assert stuck_for >= STUCK_MS / 1000 * 0.9
            assert len(times) > 10 and max(times) < STUCK_MS / 1000 / 2, sorted(times)[-5:]
            # FREQ? in the same write ran after the frame had ended, and says
            # what the generator has: the frame before it.
            assert float(device_read(s, 4, link)) == word(1000) * STEP
            device_write(s, 5, link, "SYST:ERR?\n")
            assert device_read(s, 6, link) == '-240,"Hardware error"'
            gen.process.send_signal(signal.SIGCONT)
    finally:
        if gen.process.poll() is None:
            gen.process.send_signal(signal.SIGCONT)
        gen.kill()
        assert server.stop() == 0, server.errors()


def test_the_answers_of_one_long_line_reach_a_client_that_reads_them(tmp_path):
    """9,000 *IDN? in one legal line: more than the 256 KiB of unread answers
    the server holds, delivered whole to a client that reads as they come;
    the line goes on only as the answers are read."""
    gen = VirtualGenerator(vgen_exe(), link=tmp_path / "gen-line", ini=tmp_path / "no-such.ini",
                           out=tmp_path / "vgen.out", log=tmp_path / "vgen.log").start()
    server = Server([str(native_sender()), "--port", str(tmp_path / "gen-line")], "127.0.0.1",
                    tmp_path / "serve", cwd=tmp_path).start()
    try:
        line = ";".join(["*IDN?"] * 9000) + "\n"
        assert len(line) <= 64 * 1024
        with connect("127.0.0.1", server.port, timeout=10) as s:
            idn = ask(s, "*IDN?")
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            s.sendall(line.encode())
            data = b""
            while not data.endswith(b"\n"):
                chunk = s.recv(65536)
                assert chunk, f"closed after {len(data)} bytes: {server.lines()[-1:]}"
                data += chunk
            assert len(data) > 256 * 1024
            assert data.decode() == ";".join([idn] * 9000) + "\n"
            # The connection goes on.
            assert ask(s, "SYST:ERR?") == '0,"No error"'
        assert not [l for l in server.lines() if "closed:" in l], server.lines()
    finally:
        gen.kill()
        assert server.stop() == 0, server.errors()
