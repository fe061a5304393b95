"""wavedesk-send serve --telnet: SCPI for a person at a terminal. Debian's
telnet client (inetutils) on a pty of the test's, negotiating as it does at
the telnet port, against the native server with the virtual generator on
the line: the greeting, the prompt, a query's answer, an error printed as
text, a frame at the generator, every option refused. A raw peer's telnet
(DO, WILL, a subnegotiation, IAC IAC, CR NUL), the line bound and a
trickler giving way to a newcomer, as on the raw socket (the Windows
build: test_serve_telnet_wine.py)."""
import os
import pty
import re
import select
import threading
import time

from harness.scpi_server import closed_by_peer, connect
from harness.util import HarnessError, wait_until
from test_sender_native import gen, line, programs, work  # noqa: F401 (fixtures)
from test_sender_serve import IDN, serve  # noqa: F401 (fixtures)

TELNET = re.compile(r"^listening on (\S+):(\d+) \(SCPI over telnet\)$")
PROMPT = b"wavedesk> "
GREETING = f"{IDN} (SCPI over telnet: a command a line)".encode()
IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
MOST = 16   # places of the telnet listener (tools/serve/serve_listeners.h)


def telnet_port(server_lines):
    found = [TELNET.match(l) for l in server_lines() if TELNET.match(l)]
    assert found, server_lines()
    return int(found[0].group(2))


def telnet_server(serve, env=None):
    server = serve(args=("--telnet", "0"), env=env)
    return server, telnet_port(server.lines)


class Terminal:
    """The telnet client on a pty, as a person types into it."""

    def __init__(self, port):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvp("telnet", ["telnet"])
        self.seen = b""
        self.cursor = 0   # where what is not yet read begins
        self.read_until(b"telnet> ")
        # Its option processing shown; a port after "-" negotiates as port 23 does.
        self.type(b"toggle options\n")
        self.read_until(b"telnet> ")
        self.type(f"open 127.0.0.1 -{port}\n".encode())

    def type(self, text):
        os.write(self.fd, text)

    def read_until(self, end, timeout=10):
        """What the terminal shows from where the last call ended up to the
        next `end`."""
        deadline = time.monotonic() + timeout
        while end not in self.seen[self.cursor:]:
            left = deadline - time.monotonic()
            if left <= 0:
                raise HarnessError(f"the terminal did not show {end!r}; it shows {self.seen[self.cursor:]!r}")
            if select.select([self.fd], [], [], left)[0]:
                try:
                    self.seen += os.read(self.fd, 4096)
                except OSError:
                    raise HarnessError(f"telnet ended; the terminal showed {self.seen!r}") from None
        found = self.seen.index(end, self.cursor) + len(end)
        shown, self.cursor = self.seen[self.cursor:found], found
        return shown

    def enter(self, text):
        """Types a line; gives what came back up to the next prompt, without
        its echo (and without the client's notes of options)."""
        self.type(text.encode() + b"\n")
        shown = self.read_until(PROMPT)
        lines = [l for l in shown[:-len(PROMPT)].replace(b"\r\n", b"\n").split(b"\n")
                 if not l.startswith((b"RCVD ", b"SENT "))]
        assert lines[0] == text.encode(), shown
        return [l.decode() for l in lines[1:] if l]

    def quit(self):
        self.type(b"\x1d")   # ^], its escape
        self.read_until(b"telnet> ")
        self.type(b"quit\n")
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return status


def test_a_person_at_debians_telnet_client(serve, gen):
    server, port = telnet_server(serve)
    terminal = Terminal(port)
    try:
        start = terminal.read_until(PROMPT)
        assert GREETING + b"\r\n" + PROMPT in start, start
        assert terminal.enter("*IDN?") == [IDN]
        # It offered and asked for options; each was refused, none offered back.
        shown = terminal.seen.decode(errors="replace")
        sent = re.findall(r"SENT (WILL|DO) (.+?)\r", shown)
        received = re.findall(r"RCVD (\w+) (.+?)\r", shown)
        assert sent, shown
        assert sorted(received) == sorted(("DONT" if verb == "WILL" else "WONT", option) for verb, option in sent)
        assert terminal.enter("OUTP1 ON;SOUR1:FREQ 1500;*OPC?") == ["1"]
        wait_until(lambda: len(gen.frames()) == 2, 5, "two frames at the generator")
        assert [f.split()[2] for f in gen.frames()] == ["word=2147484", "word=3221225"]
        assert terminal.enter("SOUR1:FREQ 9e9;FREQ?") == ["1499.9997802078724", '-222,"Data out of range"']
        assert terminal.enter("SYST:ERR?") == ['0,"No error"']   # printed already
        assert terminal.enter("") == []
    finally:
        assert terminal.quit() == 0
    wait_until(lambda: any(l.startswith("telnet client ") and l.endswith(" left") for l in server.lines()), 5,
               "the client's going")


def read_prompted(s, count=1, timeout=5):
    """What the server sends up to its count-th prompt."""
    s.settimeout(timeout)
    data = b""
    while data.count(PROMPT) < count:
        chunk = s.recv(65536)
        if not chunk:
            raise HarnessError(f"the server closed the connection after {data!r}")
        data += chunk
    return data


def test_a_raw_peers_telnet_never_reaches_the_engine(serve, gen):
    server, port = telnet_server(serve)
    with connect("127.0.0.1", port) as s:
        assert read_prompted(s) == GREETING + b"\r\n" + PROMPT
        s.sendall(bytes([IAC, WILL, 24, IAC, DO, 1, IAC, WONT, 3, IAC, DONT, 5]) + b"*OPC?\r\n")
        assert read_prompted(s) == bytes([IAC, DONT, 24, IAC, WONT, 1]) + b"1\r\n" + PROMPT
        # A subnegotiation with IAC IAC inside, split across sends; CR NUL ends the line.
        s.sendall(b"*O" + bytes([IAC, SB, 24, 0]) + b"xt" + bytes([IAC, IAC]))
        time.sleep(0.05)
        s.sendall(bytes([IAC, SE]) + b"PC?\r\0")
        assert read_prompted(s) == b"1\r\n" + PROMPT
        # IAC IAC outside one is a data byte 255, no SCPI character.
        s.sendall(b"OUTP ON" + bytes([IAC, IAC]) + b"\r\n")
        assert read_prompted(s) == b'-101,"Invalid character"\r\n' + PROMPT
    assert gen.received_nothing()


def test_a_long_line_is_dropped_whole_and_a_trickler_gives_way(serve, gen):
    env = {**os.environ, "WAVEDESK_SERVE_PIECE_MS": "700"}
    server, port = telnet_server(serve, env=env)
    with connect("127.0.0.1", port) as s:
        read_prompted(s)
        s.sendall(b"OUTP ON;" * 9000 + b"\r\n*OPC?\r\n")
        assert read_prompted(s, 2) == b'-363,"Input buffer overrun"\r\n' + PROMPT + b"1\r\n" + PROMPT
    peers = [connect("127.0.0.1", port) for _ in range(MOST - 1)]
    trickler = connect("127.0.0.1", port)
    stop = threading.Event()

    def trickle():
        while not stop.wait(0.1):   # a byte every 100 ms, never the line's end
            try:
                trickler.sendall(b"A")
            except OSError:
                return
    thread = threading.Thread(target=trickle, daemon=True)
    try:
        for s in peers + [trickler]:
            read_prompted(s)
        thread.start()
        with connect("127.0.0.1", port) as early:   # before the piece time: refused
            assert closed_by_peer(early, timeout=2)
        time.sleep(0.8)
        with connect("127.0.0.1", port) as newcomer:
            assert read_prompted(newcomer).startswith(GREETING)
        assert closed_by_peer(trickler, timeout=2)
        host, trickler_port = trickler.getsockname()[:2]
        assert [l for l in server.lines() if " closed: " in l] == [
            f"telnet client {host}:{trickler_port} closed: a line or RPC record left unfinished the longest, "
            "its place given to a newcomer"]
        # The raw socket's places are its own.
        with connect("127.0.0.1", server.port) as raw:
            raw.sendall(b"*OPC?\n")
            assert raw.recv(10) == b"1\n"
    finally:
        stop.set()
        thread.join(5)
        for s in peers + [trickler]:
            s.close()
