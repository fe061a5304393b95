"""A burst of quick connect-and-close reaching wavedesk-send serve while it
is busy: the connections wait in the listener's backlog, already closed by
their peers, and the server accepts them in one go. None of them may hold
one of the sixteen places: a peer idle meanwhile keeps its place, and the
newcomer behind the burst is served, with no refusal. The server is held
busy with SIGSTOP, so that the whole burst is waiting when it goes on."""
import os
import signal
import socket
import time

from harness.scpi_server import ask, connect
from harness.util import wait_until
from test_sender_native import gen, line, programs, work  # noqa: F401 (fixtures)
from test_sender_serve import IDN, serve  # noqa: F401 (fixtures)

IDLE_MS = 1000


def test_a_burst_of_closed_connections_takes_no_place(serve, gen):
    server = serve(env={**os.environ, "WAVEDESK_SERVE_IDLE_MS": str(IDLE_MS)})
    with connect("127.0.0.1", server.port) as idle:
        assert ask(idle, "*OPC?") == "1"
        time.sleep(IDLE_MS / 1000 + 0.3)   # idle now: the first the old loop gave up
        server.process.send_signal(signal.SIGSTOP)
        try:
            for _ in range(20):
                s = socket.create_connection(("127.0.0.1", server.port), timeout=5)
                s.close()
            newcomer = socket.create_connection(("127.0.0.1", server.port), timeout=5)
        finally:
            server.process.send_signal(signal.SIGCONT)
        with newcomer:
            assert ask(newcomer, "*IDN?") == IDN
        assert ask(idle, "*OPC?") == "1"
    wait_until(lambda: sum(l.endswith(" left") for l in server.lines()) >= 22, 5, "every client's going")
    said = server.lines()
    assert not [l for l in said if " refused: " in l or " closed: " in l], said
