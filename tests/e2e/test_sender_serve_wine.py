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
from harness.sender import win32_sender
from harness.util import wait_until
from harness.vxi11_client import Link
from harness.windows_xp import LATER_THAN_XP, XP_SP3_EXPORTS
from test_program_file import imports
from test_sender_serve import IDN, VERSION, cpu_ticks, run_session

pyvisa = pytest.importorskip("pyvisa", reason="python3-pyvisa is not installed (scripts/install-deps.sh)")

def hex_of(data):
    return data.hex(" ").upper()


@pytest.fixture
def wine_server(wine_serve):
    """Starts `wavedesk-send.exe --port COM1 serve` in the panel's folder
    (wine_serve: stopped with Ctrl+C at the end)."""
    def start(host, vxi11=False, portmapper_port=None, **options):
        args = ["--listen", f"{host}:0"] + (["--vxi11"] if vxi11 else [])
        if portmapper_port is not None:
            args += ["--portmapper-port", portmapper_port]
        return wine_serve(args, lambda lines: not vxi11 or any(VXI11.match(l) or "VXI-11 not served" in l
                                                               for l in lines), **options)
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


def test_the_windows_build_says_in_one_line_which_dns_sd_it_found_and_serves_with_a_serial_of_its_own(
        panel, gen, wine_server):
    # Every address (Wine's sockets are its wineserver's, so a namespace of
    # the test's own cannot hold them; the port is the system's pick and is
    # open for a few seconds, and nothing is sent anywhere): the Windows
    # build looks for Windows' own DNS-SD and for Bonjour's, finds neither
    # under Wine, says so once, and serves.
    serials = []
    for _ in range(2):
        process, port, lines = wine_server("0.0.0.0", serial=None)
        wait_until(lambda: any("DNS-SD" in l for l in lines()), 10, "the DNS-SD line")
        with connect("127.0.0.1", port, timeout=10) as s:
            maker, model, serial, _ = ask(s, "*IDN?", timeout=10).split(",")
        assert (maker, model) == ("wavedesk", "wavedesk-send") and re.fullmatch(r"[0-9A-F]{12}", serial), serial
        serials.append(serial)
        assert [l for l in lines() if "DNS-SD" in l or "mDNS" in l] == [
            "not advertised by DNS-SD: this Windows has neither its own DNS-SD (Windows 10 1903 and later) nor "
            "Bonjour's dnssd.dll (Bonjour for Windows, or Bonjour Print Services); serving goes on"], lines()
        assert not [l for l in lines() if "identity" in l], lines()  # MachineGuid was found
        process.send_signal(signal.SIGINT)
        assert process.wait(15) == 0
    assert serials[0] == serials[1], "the same machine and port give the same serial on every start"


# Stand-ins for the two libraries (tests/e2e/win32/fake_dnsapi.cpp,
# fake_dnssd.cpp), each answering as its API's documentation says: the calls
# serve makes, the name it takes after a clash, and the withdrawal at the stop.
RESPONDERS = {
    "windows_dns_sd": ("fake-dnsapi/dnsapi.dll", {"WINEDLLOVERRIDES": "dnsapi=n"}),
    "bonjour": ("fake-dnssd/dnssd.dll", {}),
}


@pytest.mark.parametrize("responder", RESPONDERS)
def test_the_windows_build_advertises_through_the_responder_it_finds_and_withdraws_at_the_stop(
        panel, gen, wine_server, tmp_path, responder):
    library, env = RESPONDERS[responder]
    library = win32_sender().parent / library
    if not library.is_file():
        pytest.fail(f"{library} does not exist: build the win32 preset", pytrace=False)
    log, taken = tmp_path / "calls.log", tmp_path / "taken.txt"
    taken.write_text("wavedesk WIN-1\n")  # another instrument's, as Bonjour would find it on the network
    process, port, lines = wine_server("0.0.0.0", serial="WIN-1", beside=[library], extra_env={
        **env, "WAVEDESK_FAKE_DNSSD_LOG": f"Z:{log}", "WAVEDESK_FAKE_DNSSD_TAKEN": f"Z:{taken}"})
    said = wait_until(lambda: next((l for l in lines() if l.startswith("advertised by DNS-SD")), None), 15,
                      "the advertised line")
    calls = log.read_text(encoding="utf-8").splitlines()
    txt = f"txtvers=1|Manufacturer=wavedesk|Model=wavedesk-send|SerialNumber=WIN-1|FirmwareVersion={VERSION}"
    if responder == "windows_dns_sd":
        host = re.fullmatch(r'advertised by DNS-SD as "wavedesk WIN-1" on (\S+\.local): _scpi-raw\._tcp on port '
                            rf"{port}", said)
        assert host, said
        assert calls == [f"register name=wavedesk WIN-1._scpi-raw._tcp.local host={host.group(1)} port={port} "
                         f"version=1 interface=0 txt={txt}"], calls
    else:
        assert said == ('advertised by DNS-SD as "wavedesk WIN-1 #2" on ' + said.split(" on ")[1].split(" ")[0] +
                        f' ("wavedesk WIN-1" is taken on the network): _scpi-raw._tcp on port {port}'), said
        register = "type=_scpi-raw._tcp port={} flags=8 interface=0 domain=(none) host=(none) txt={}".format(port, txt)
        assert calls == [f"register name=wavedesk WIN-1 {register}",
                         "answer name=wavedesk WIN-1 type=_scpi-raw._tcp error=-65548",
                         "deallocate name=wavedesk WIN-1 type=_scpi-raw._tcp",
                         f"register name=wavedesk WIN-1 #2 {register}",
                         "answer name=wavedesk WIN-1 #2 type=_scpi-raw._tcp error=0"], calls
    with connect("127.0.0.1", port, timeout=10) as s:
        assert ask(s, "*IDN?", timeout=10) == f"wavedesk,wavedesk-send,WIN-1,{VERSION}"
    process.send_signal(signal.SIGINT)
    assert process.wait(15) == 0 and lines()[-1] == "stopped", lines()
    withdrawn = log.read_text(encoding="utf-8").splitlines()[len(calls):]
    assert withdrawn == (["deregister name=wavedesk WIN-1._scpi-raw._tcp.local"] if responder == "windows_dns_sd"
                         else ["deallocate name=wavedesk WIN-1 #2 type=_scpi-raw._tcp"]), withdrawn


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
        # Keepalive by SIO_KEEPALIVE_VALS, probes after 60 s (Wine passes it to the host's socket),
        # once the server has accepted the connection (on a loaded machine that can come after the connect).
        wait_until(lambda: any(l.endswith(" connected") for l in lines()), 10, "the client to be accepted")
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
