"""Who gives up a place in wavedesk-send serve when a newcomer finds every
one taken: sixteen idle raw-socket peers, sixteen idle VXI-11 connections,
sixteen idle links, and a peer that trickles a line or an RPC record; the
newcomer is served at once and the one closed is the one idle longest. The
idle and piece times are shortened through their environment variables.
Also the keepalive of an accepted connection, as the system shows it."""
import os
import struct
import threading
import time

import pytest

from harness.loopback import free_portmapper_address
from harness.onc_rpc import CORE, read_record, record, reply_words, rpc_call
from harness.scpi_server import ask, closed_by_peer, connect, keepalive_seconds
from harness.vxi11_client import Link
from test_sender_native import gen, line, programs, work  # noqa: F401 (fixtures)
from test_sender_serve import (IDN, CREATE_LINK, create_links, port_111_host, pyvisa, serve, vxi11_at,  # noqa: F401
                               vxi11_server)
from harness.util import wait_until

MOST = 16   # connections of each kind, and links (tools/serve/serve_loop.h, vxi11_core.h)
IDLE_MS = 1500


def idle_env(idle_ms=IDLE_MS, piece_ms=60000):
    return {**os.environ, "WAVEDESK_SERVE_IDLE_MS": str(idle_ms), "WAVEDESK_SERVE_PIECE_MS": str(piece_ms)}


def closed_lines(server):
    return [l for l in server.lines() if " closed: " in l or " taken back: " in l]


def peer_of(sock):
    host, port = sock.getsockname()[:2]
    return f"{host}:{port}"


def wait_idle(since, idle_ms=IDLE_MS):
    time.sleep(max(0.0, since + idle_ms / 1000 + 0.3 - time.monotonic()))


def test_sixteen_idle_raw_peers_give_way_to_a_newcomer_oldest_first(serve, gen):
    server = serve(env=idle_env())
    peers = [connect("127.0.0.1", server.port) for _ in range(MOST)]
    try:
        for s in peers:
            assert ask(s, "*OPC?") == "1"
            time.sleep(0.02)
        # The first speaks again: the second is now the one idle longest.
        assert ask(peers[0], "*OPC?") == "1"
        wait_idle(time.monotonic())
        start = time.monotonic()
        with connect("127.0.0.1", server.port) as newcomer:
            assert ask(newcomer, "*IDN?") == IDN
            assert time.monotonic() - start < 1
            assert closed_by_peer(peers[1], timeout=2)
            assert closed_lines(server) == [
                f"client {peer_of(peers[1])} closed: idle the longest, its place given to a newcomer"]
            for s in peers[:1] + peers[2:]:
                assert ask(s, "*OPC?") == "1"   # the rest stay
            # Now none is idle: the next newcomer is refused at once.
            with connect("127.0.0.1", server.port) as late:
                assert closed_by_peer(late, timeout=2)
            wait_until(lambda: any(l.endswith(" refused: 16 connections already, none of them idle")
                                   for l in server.lines()), 5, "the refusal")
    finally:
        for s in peers:
            s.close()
    assert gen.received_nothing()


@pytest.mark.parametrize("newcomer", ["harness", "pyvisa"])
def test_sixteen_idle_vxi11_connections_give_way_to_a_new_client(serve, gen, newcomer):
    if newcomer == "pyvisa":
        host, portmapper = port_111_host(), None   # pyvisa asks on port 111 only
    else:
        host, portmapper = free_portmapper_address()
    server = serve(host, vxi11=True, portmapper_port=portmapper, env=idle_env())
    peers = []
    try:
        for _ in range(MOST):
            s = connect(host, server.core_port)
            peers.append(s)
            assert create_links(s, 1) == [0]
            time.sleep(0.02)
        s = peers[0]   # speaks again (a NULL call): the second is now the one idle longest
        s.sendall(record(rpc_call(50, CORE, 1, 0)))
        assert reply_words(read_record(s)) == [50, 1, 0, 0, 0, 0]
        wait_idle(time.monotonic())
        start = time.monotonic()
        # The new client's portmapper call and its core channel each take a place.
        if newcomer == "pyvisa":
            manager = pyvisa.ResourceManager("@py")
            link = manager.open_resource(f"TCPIP::{host}::INSTR", read_termination="\n", write_termination="\n",
                                         timeout=1000)   # where it waited 5 s and failed
        else:
            link = Link(host, portmapper)
        try:
            assert link.query("*IDN?") == IDN
            assert time.monotonic() - start < 1
        finally:
            link.close()
            if newcomer == "pyvisa":
                manager.close()
        closed = closed_lines(server)
        oldest = [f"VXI-11 client {peer_of(p)} closed: idle the longest, its place given to a newcomer"
                  for p in peers[1:]]
        assert 1 <= len(closed) <= 2 and closed == oldest[:len(closed)], closed
        assert closed_by_peer(peers[1], timeout=2)
        s.sendall(record(rpc_call(51, CORE, 1, 0)))   # the one that spoke last stays
        assert reply_words(read_record(s)) == [51, 1, 0, 0, 0, 0]
    finally:
        for s in peers:
            s.close()


def test_sixteen_idle_links_give_way_to_a_new_link_oldest_first(vxi11_server, vxi11_at, gen):
    server = vxi11_server(env=idle_env())
    host = vxi11_at[0]
    with connect(host, server.core_port) as a, connect(host, server.core_port) as b:
        ids = []
        for s in (a, b):
            for xid in range(MOST // 2):
                s.sendall(record(rpc_call(xid, CORE, 1, 10, CREATE_LINK)))
                words = reply_words(read_record(s))
                assert words[6] == 0
                ids.append(words[7])
                time.sleep(0.02)
        # One connection cannot hold more than half of them.
        assert create_links(a, 1) == [9]
        # The first link is used again: the second is now the one idle longest.
        a.sendall(record(rpc_call(60, CORE, 1, 11, struct.pack(">5I", ids[0], 0, 0, 8, 5) + b"*CLS\n\0\0\0")))
        assert reply_words(read_record(a))[6:8] == [0, 5]
        wait_idle(time.monotonic())
        start = time.monotonic()
        link = Link(*vxi11_at)
        try:
            assert link.query("*IDN?") == IDN
            assert time.monotonic() - start < 1
        finally:
            link.close()
        assert closed_lines(server)[0].startswith(f"VXI-11 link {ids[1]} of client {peer_of(a)} taken back: "
                                                  "idle the longest, given to client 127.")
        assert len(closed_lines(server)) == 1
        # Its owner finds it gone (invalid link); the connections stay.
        a.sendall(record(rpc_call(61, CORE, 1, 11, struct.pack(">5I", ids[1], 0, 0, 8, 5) + b"*CLS\n\0\0\0")))
        assert reply_words(read_record(a))[6] == 4
        b.sendall(record(rpc_call(62, CORE, 1, 11, struct.pack(">5I", ids[8], 0, 0, 8, 5) + b"*CLS\n\0\0\0")))
        assert reply_words(read_record(b))[6] == 0


TRICKLES = {
    "a_raw_line": (b"*IDN", b"?"),
    "an_rpc_record": (struct.pack(">I", 0x80000000 | 40) + b"\0\0\0\x09", b"\0"),
}


@pytest.mark.parametrize("begun, byte", TRICKLES.values(), ids=TRICKLES.keys())
def test_a_peer_trickling_a_piece_counts_as_idle_after_the_piece_time(vxi11_server, vxi11_at, gen, begun, byte):
    # Idle time a minute: only the trickler can be idle.
    server = vxi11_server(env=idle_env(idle_ms=60000, piece_ms=700))
    host = vxi11_at[0]
    raw = begun == TRICKLES["a_raw_line"][0]
    port = server.port if raw else server.core_port
    peers = [connect(host, port) for _ in range(MOST - 1)]
    trickler = connect(host, port)
    stop = threading.Event()

    def trickle():
        trickler.sendall(begun)
        while not stop.wait(0.1):   # a byte every 100 ms, never the end of the piece
            try:
                trickler.sendall(byte)
            except OSError:
                return
    thread = threading.Thread(target=trickle, daemon=True)
    try:
        for s in peers:   # each accepted and answered (a core connection is announced only once it speaks SCPI)
            if raw:
                assert ask(s, "*OPC?") == "1"
            else:
                s.sendall(record(rpc_call(70, CORE, 1, 0)))
                assert reply_words(read_record(s)) == [70, 1, 0, 0, 0, 0]
        thread.start()
        # Before the piece time, the newcomer is refused.
        with connect(host, port) as early:
            assert closed_by_peer(early, timeout=2)
        time.sleep(0.8)
        with connect(host, port) as newcomer:
            if raw:
                assert ask(newcomer, "*IDN?") == IDN
            else:
                assert create_links(newcomer, 1) == [0]
        assert closed_by_peer(trickler, timeout=2)
        kind = "client" if raw else "VXI-11 client"
        assert [l for l in closed_lines(server)] == [
            f"{kind} {peer_of(trickler)} closed: a line or RPC record left unfinished the longest, "
            "its place given to a newcomer"]
    finally:
        stop.set()
        thread.join(5)
        for s in peers + [trickler]:
            s.close()


def test_an_accepted_connection_has_keepalive(vxi11_server, vxi11_at, gen):
    server = vxi11_server()
    host = vxi11_at[0]
    with connect(host, server.port) as raw, connect(host, server.core_port) as core:
        assert ask(raw, "*OPC?") == "1"
        for port, client in ((server.port, raw), (server.core_port, core)):
            # Probes after the 60 s of kKeepaliveIdleSeconds (tools/serve/net_socket.h).
            assert keepalive_seconds(host, port, client) in (59, 60)
