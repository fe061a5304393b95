"""wavedesk-send.exe serve under Wine, on the session's COM1 (a socat pty
pair): the same pyvisa client as the native tests over loopback (Wine's
Winsock is the host's) on the raw socket, the harness's own VXI-11 client on
a portmapper on a free port, and pyvisa over VXI-11 where port 111 is free,
Ctrl+C ending it with 0; and what it takes from ws2_32.dll, which Windows XP
SP3 has."""
import re
import signal
import subprocess
import time

import pytest

from harness.line_reader import settled
from harness.loopback import free_loopback_for_port_111, free_portmapper_address
from harness.scpi_server import VXI11, ask, connect, keepalive_seconds
from harness.util import wait_until
from harness.vxi11_client import Link
from harness.windows_xp import LATER_THAN_XP, XP_SP3_EXPORTS
from test_program_file import imports
from test_sender_serve import IDN, cpu_ticks, run_session

pyvisa = pytest.importorskip("pyvisa", reason="python3-pyvisa is not installed (scripts/install-deps.sh)")

def hex_of(data):
    return data.hex(" ").upper()


@pytest.fixture
def wine_server(wine_serve):
    """Starts `wavedesk-send.exe --port COM1 serve` in the panel's folder
    (wine_serve: stopped with Ctrl+C at the end)."""
    def start(host, vxi11=False, portmapper_port=None):
        args = ["--listen", f"{host}:0"] + (["--vxi11"] if vxi11 else [])
        if portmapper_port is not None:
            args += ["--portmapper-port", portmapper_port]
        return wine_serve(args, lambda lines: not vxi11 or any(VXI11.match(l) or "VXI-11 not served" in l
                                                               for l in lines))
    return start


def frames_at(gen):
    def frames_now(count):
        wait_until(lambda: len(gen.received()) >= 5 * count, 10, f"{count} frames at the generator")
        data = settled(gen)
        return [hex_of(data[k:k + 5]) for k in range(0, len(data), 5)]
    return frames_now


def run_sessions(gen, open_instruments):
    """The native tests' session on each instrument in turn."""
    frames_now = frames_at(gen)
    for open_instrument in open_instruments:
        instrument = open_instrument()
        try:
            gen.drain()
            run_session(instrument, gen, lambda count, seen=len(gen.received()) // 5: frames_now(seen + count)[seen:])
        finally:
            instrument.close()


def test_the_windows_build_answers_on_both_transports(panel, gen, wine_server):
    host, portmapper = free_portmapper_address()
    process, port, lines = wine_server(host, vxi11=True, portmapper_port=portmapper)
    assert any(VXI11.match(l) and VXI11.match(l).group(2) == str(portmapper) for l in lines()), lines()
    manager = pyvisa.ResourceManager("@py")
    try:
        run_sessions(gen, [
            lambda: manager.open_resource(f"TCPIP::{host}::{port}::SOCKET", read_termination="\n",
                                          write_termination="\n", timeout=10000),
            lambda: Link(host, portmapper, timeout=10)])
    finally:
        manager.close()
    wait_until(lambda: len([l for l in lines() if l.endswith(" left")]) == 2, 10, "both clients to leave")
    # Idle, it waits in select(): no CPU. (`wine` execs the program, so the
    # process is the Windows program's own.)
    time.sleep(0.5)
    before = cpu_ticks(process.pid)
    time.sleep(3)
    assert cpu_ticks(process.pid) == before
    process.send_signal(signal.SIGINT)
    assert process.wait(15) == 0
    assert lines()[-1] == "stopped"


def test_the_windows_build_answers_pyvisa_over_vxi11_on_port_111(panel, gen, wine_server):
    host, reason = free_loopback_for_port_111()
    if host is None:
        pytest.skip(f"pyvisa asks the portmapper on port 111 only, and port 111 cannot be bound on any loopback "
                    f"address here ({reason}); the harness's own VXI-11 client covers the Windows build's VXI-11")
    process, port, lines = wine_server(host, vxi11=True)
    manager = pyvisa.ResourceManager("@py")
    try:
        run_sessions(gen, [lambda: manager.open_resource(f"TCPIP::{host}::INSTR", read_termination="\n",
                                                         write_termination="\n", timeout=10000)])
    finally:
        manager.close()


def test_the_windows_build_bounds_a_long_line_and_refuses_a_flood(panel, gen, wine_server):
    process, port, lines = wine_server("localhost")   # a host name, looked up: IPv4 first
    assert any(re.match(r"listening on 127\.0\.0\.1:\d+ ", l) for l in lines()), lines()
    with connect("127.0.0.1", port, timeout=10) as s:
        # Keepalive by SIO_KEEPALIVE_VALS, probes after 60 s (Wine passes it to the host's socket).
        assert keepalive_seconds("127.0.0.1", port, s) in (59, 60)
        s.sendall(b"OUTP ON;" * 9000 + b"\n")
        assert ask(s, "SYST:ERR?", timeout=10) == '-363,"Input buffer overrun"'
        s.sendall(b"OUTP ON\x00\n")
        assert ask(s, "SYST:ERR?;OUTP?", timeout=10) == '-101,"Invalid character";0'
    # That connection is gone before the flood counts.
    wait_until(lambda: any(l.endswith(" left") for l in lines()), 10, "the first client to leave")
    kept = []
    try:
        for _ in range(20):
            kept.append(connect("127.0.0.1", port, timeout=10))
        wait_until(lambda: len([l for l in lines() if "refused: 16 connections already" in l]) == 4, 10,
                   "four connections refused")
    finally:
        for s in kept:
            s.close()
    time.sleep(0.3)
    assert gen.received() == b""


def test_wavedesk_send_exe_takes_its_winsock_functions_from_xps_list(sender_exe):
    # The program file test holds every import to the list; this one says
    # that the server does take them from ws2_32.dll, and nothing later.
    headers = subprocess.run(["i686-w64-mingw32-objdump", "-p", str(sender_exe)], capture_output=True, text=True,
                             check=True).stdout
    winsock = imports(headers).get("WS2_32.DLL", set())
    assert {"select", "getaddrinfo", "recv"} <= winsock, sorted(winsock)
    assert winsock <= XP_SP3_EXPORTS["WS2_32.DLL"], sorted(winsock - XP_SP3_EXPORTS["WS2_32.DLL"])
    assert not winsock & LATER_THAN_XP["WS2_32.DLL"]
    assert not re.search(r"DLL Name: (ws2help|iphlpapi|wship6)", headers, re.IGNORECASE)
