"""wavedesk-send serve, the native build, as a network instrument: a real
VISA client (pyvisa with its pure-Python backend, pyvisa-py) over loopback on
the raw socket and on VXI-11, and the harness's own VXI-11 client, which is
pointed at a portmapper on a free port (pyvisa asks on port 111 only, so its
VXI-11 case alone skips where 111 is taken), against the virtual generator
on a pty. Each
command's frames at the generator, every query's answer, the error queue;
then the bad inputs of a hostile peer, with nothing sent and the server
still serving; the stop, the idle CPU and the start-up errors."""
import os
import random
import re
import signal
import socket
import struct
import subprocess
import time

import pytest

from harness.loopback import free_loopback_for_port_111, free_portmapper_address
from harness.onc_rpc import CORE, PORTMAPPER, getport_args, read_record, record, reply_words, rpc_call
from harness.scpi_server import TEST_SERIAL, Server, ask, closed_by_peer, connect
from harness.vxi11_client import Link, Vxi11Error
from harness.sender import REPO, native_sender
from harness.settings_files import settings_file
from harness.util import wait_until
from test_sender_native import Generator, bytes_of, gen, line, programs, work  # noqa: F401 (fixtures)

pyvisa = pytest.importorskip("pyvisa", reason="python3-pyvisa is not installed (scripts/install-deps.sh)")

VERSION = re.search(r"project\(wavedesk VERSION ([\d.]+)", (REPO / "CMakeLists.txt").read_text()).group(1)
IDN = f"wavedesk,wavedesk-send,{TEST_SERIAL},{VERSION}"
F1000, F1500, F2000 = "1000.0001639127731", "1499.9997802078724", "1999.999862164259"
HIGHEST = "1999999.9995343387"   # (2^32 - 1) * 2e6 / 2^32


@pytest.fixture
def serve(work, line, gen, tmp_path):
    """Starts the native server on the pty with the default settings; stops
    it at the end of the test (SIGTERM, exit 0)."""
    started = []

    def start(host="127.0.0.1", vxi11=False, args=(), portmapper_port=None, listen=None, env=None, http=None):
        server = Server([str(native_sender()), "--port", str(line.app), *args], host,
                        tmp_path / f"serve-{len(started)}", vxi11=vxi11, portmapper_port=portmapper_port,
                        listen=listen, cwd=work, env=env, http=http).start()
        started.append(server)
        return server
    yield start
    for server in started:
        if server.process.poll() is None:
            assert server.stop() == 0, server.errors()


@pytest.fixture
def vxi11_at():
    """A loopback address and a free port for the portmapper."""
    return free_portmapper_address()


@pytest.fixture
def vxi11_server(serve, vxi11_at):
    """The server with VXI-11, its portmapper on vxi11_at."""
    def start(**kwargs):
        return serve(vxi11_at[0], vxi11=True, portmapper_port=vxi11_at[1], **kwargs)
    return start


def port_111_host():
    """A loopback address with port 111 free, for pyvisa, which asks the
    portmapper there only; skips, saying why, where there is none."""
    host, reason = free_loopback_for_port_111()
    if host is None:
        pytest.skip(f"pyvisa's VXI-11 case skipped: pyvisa asks the portmapper on port 111 only, and port 111 "
                    f"cannot be bound on any loopback address here ({reason}); the harness's own VXI-11 client "
                    f"runs the same session on a free port")
    return host


@pytest.fixture
def visa():
    manager = pyvisa.ResourceManager("@py")
    yield manager
    manager.close()


def open_instrument(visa, resource):
    return visa.open_resource(resource, read_termination="\n", write_termination="\n", timeout=5000)


def frames_after(gen, count, timeout=5):
    wait_until(lambda: len(gen.frames()) >= count, timeout, f"{count} frames at the generator")
    return [bytes_of(f) for f in gen.frames()]


# (what the client does, its answer for a query, the frames it sends)
SESSION = [
    ("*IDN?", IDN, []),
    ("*RST", None, []),
    ("OUTP1?;OUTP2?", "0;0", []),
    ("FREQ?;:SOUR2:FREQ?", f"{F1000};{F2000}", []),
    ("OUTP1 ON", None, ["03 9C C4 20 00"]),
    ("SOUR1:FREQ 1.5 kHz;*OPC?", "1", ["03 E9 26 31 00"]),
    ("FREQ?", F1500, []),
    ("source2:frequency:cw 398", None, []),                  # stored while off: nothing sent
    ("OUTPut2:STATe ON;STAT?", "1", ["05 AA 0A 0D 00"]),    # bytes 0A and 0D go out as they are
    ("OUTP2 OFF;OUTP2?", "0", []),                          # off sends nothing
    ("FREQ MAX;FREQ?", HIGHEST, ["03 FF FF FF FF"]),
    ("FREQ? MAX;FREQ? MIN", f"{HIGHEST};0", []),
    ("FREQ 2.5MHZ", None, []),                              # above the highest: refused
    ("SYST:ERR?", '-222,"Data out of range"', []),
    ("SYST:ERR?", '0,"No error"', []),
    ("FREQ 1e3;FUNC SQU;FUNC?", "SQU", ["03 9C C4 20 00"]),  # the waveform is remembered, not sent
    ("VOLT 1", None, []),                                   # no amplitude on this generator
    ("SYST:ERR:COUN?", "1", []),
    ("SYST:ERR?", '-241,"Hardware missing"', []),
    ("*ESR?;*ESR?", "16;0", []),
    ("*TST?", "0", []),
    ("*ESE 32;*SRE 32;*ESE?;*SRE?;*STB?", "32;32;16", []),   # MAV: the answers before it are unread
    ("FROB", None, []),
    ("*STB?;*ESR?;*STB?", "100;32;20", []),                   # error queue, event summary, service request
    ("*CLS;*OPC;*ESR?;SYST:ERR:COUN?", "1;0", []),
    ("*RST;OUTP1?;FREQ?", f"0;{F1000}", []),
]


def run_session(instrument, gen, frames_now=None):
    """SESSION on the instrument; `frames_now(count)` gives the frames at the
    generator once there are `count` (by default from the native fixture's
    generator)."""
    frames_now = frames_now or (lambda count: frames_after(gen, count))
    sent = 0
    for command, answer, frames in SESSION:
        if answer is None:
            instrument.write(command)
        else:
            assert instrument.query(command) == answer, command
        sent += len(frames)
        got = frames_now(sent)
        assert got[sent - len(frames):] == frames and len(got) == sent, command
    # The error queue at its bound: the newest entry becomes "Queue overflow".
    for _ in range(20):
        instrument.write("FROB")
    assert instrument.query("SYST:ERR:COUN?") == "16"
    errors = [instrument.query("SYST:ERR?") for _ in range(17)]
    assert errors == ['-113,"Undefined header"'] * 15 + ['-350,"Queue overflow"', '0,"No error"']


def test_a_visa_client_on_the_raw_socket(serve, gen, visa):
    server = serve()
    instrument = open_instrument(visa, f"TCPIP::127.0.0.1::{server.port}::SOCKET")
    try:
        run_session(instrument, gen)
    finally:
        instrument.close()
    assert server.stop() == 0
    lines = server.lines()
    assert re.match(r"client 127\.0\.0\.1:\d+ connected$", lines[1]) and re.match(r"client .* left$", lines[2])
    assert lines[-1] == "stopped"


@pytest.mark.parametrize("client", ["harness", "pyvisa"])
def test_a_client_over_vxi11(serve, gen, visa, client):
    if client == "pyvisa":
        host = port_111_host()
        server = serve(host, vxi11=True)
        instrument = open_instrument(visa, f"TCPIP::{host}::INSTR")
    else:
        host, portmapper_port = free_portmapper_address()
        server = serve(host, vxi11=True, portmapper_port=portmapper_port)
        instrument = Link(host, portmapper_port)
    assert server.core_port, server.lines()
    try:
        run_session(instrument, gen)
        # A read with nothing to read times out at once and queues -420.
        with pytest.raises((pyvisa.VisaIOError, Vxi11Error)):
            instrument.read()
        assert instrument.query("SYST:ERR?") == '-420,"Query UNTERMINATED"'
        # pyvisa sends a long message in writes of 1 KiB, END on the last.
        assert instrument.query(";".join(["*OPC?"] * 1000)) == ";".join(["1"] * 1000)
        instrument.write("OUTP2 ON;" * 8000)   # 72 000 bytes: past the bound, dropped whole
        assert instrument.query("SYST:ERR?;OUTP2?") == '-363,"Input buffer overrun";0'
    finally:
        instrument.close()
    wait_until(lambda: any(re.match(r"VXI-11 client 127\.[\d.]+:\d+ left$", l) for l in server.lines()),
               5, "the VXI-11 client to be seen leaving")


def test_the_portmapper_answers_on_tcp_and_udp_with_the_core_port(vxi11_server, vxi11_at):
    server = vxi11_server()
    host, portmapper = vxi11_at
    assert f"VXI-11 on {host}:{portmapper} (TCP and UDP), core channel on port {server.core_port}" in server.lines()
    with connect(host, portmapper) as s:
        s.sendall(record(rpc_call(7, PORTMAPPER, 2, 3, getport_args())))
        assert reply_words(read_record(s)) == [7, 1, 0, 0, 0, 0, server.core_port]
        s.sendall(record(rpc_call(8, PORTMAPPER, 2, 0)))
        assert reply_words(read_record(s)) == [8, 1, 0, 0, 0, 0]
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as u:
        u.settimeout(5)
        u.sendto(b"\xff" * 13, (host, portmapper))   # dropped without an answer
        u.sendto(rpc_call(9, PORTMAPPER, 2, 3, getport_args()), (host, portmapper))
        assert reply_words(u.recv(1000)) == [9, 1, 0, 0, 0, 0, server.core_port]
        u.sendto(rpc_call(10, PORTMAPPER, 2, 3, getport_args(protocol=17)), (host, portmapper))
        assert reply_words(u.recv(1000)) == [10, 1, 0, 0, 0, 0, 0]   # the core channel is TCP only


def test_clients_share_the_channels_but_each_has_its_own_errors(vxi11_server, vxi11_at, gen, visa):
    server = vxi11_server()
    host = vxi11_at[0]
    a = open_instrument(visa, f"TCPIP::{host}::{server.port}::SOCKET")
    b = open_instrument(visa, f"TCPIP::{host}::{server.port}::SOCKET")
    c = Link(*vxi11_at)
    try:
        a.write("FROB")
        c.write("FREQ -1")
        assert b.query("SYST:ERR?") == '0,"No error"'
        b.write("OUTP1 ON")
        assert c.query("SOUR1:FREQ 2000;*OPC?") == "1"
        assert a.query("FREQ?;OUTP?") == f"{F2000};1"
        assert a.query("SYST:ERR?") == '-113,"Undefined header"'
        assert c.query("SYST:ERR?") == '-222,"Data out of range"'
        # Each frame whole, those of one client in its order.
        for k in range(30):
            (a, b, c)[k % 3].write(f"FREQ {1000 + k}")
        for i in (a, b, c):
            assert i.query("*OPC?") == "1"
        got = frames_after(gen, 32)
        assert len(got) == 32 and got[:2] == ["03 9C C4 20 00", "03 37 89 41 00"]
        words = [int(re.search(r" word=(\d+) ", f).group(1)) for f in gen.frames()[2:]]
        for first in range(3):
            mine = [round((1000 + k) / (2e6 / 2**32)) for k in range(first, 30, 3)]
            assert [w for w in words if w in mine] == mine
        assert sorted(words) == [round((1000 + k) / (2e6 / 2**32)) for k in range(30)]
    finally:
        for i in (a, b, c):
            i.close()


# ---- a hostile peer: an error or a closed connection, nothing on the line ----------

def still_serving(server, gen):
    with connect(server.host, server.port) as s:
        assert ask(s, "*IDN?") == IDN
    assert gen.received_nothing(), gen.lines()


def test_bad_bytes_get_an_error_and_send_nothing(serve, gen):
    server = serve()
    with connect("127.0.0.1", server.port) as s:
        for bad in (b"OUTP ON\x00\n", b"OUTP ON;\x01\n", b"FREQ 1\xc3\xa9\n", b"\xff\xfeOUTP ON\n",
                    b"\xed\xa0\x80 OUTP ON\r\n"):
            s.sendall(bad)
            assert ask(s, "SYST:ERR?") == '-101,"Invalid character"', bad
        # A line past 64 KiB, in pieces: dropped whole, reported once.
        for _ in range(70):
            s.sendall(b"OUTP ON;" * 128)
        s.sendall(b"\n")
        assert ask(s, "SYST:ERR?;SYST:ERR?") == '-363,"Input buffer overrun";0,"No error"'
        assert ask(s, "OUTP?") == "0"
        # Exactly 64 KiB is still a message.
        assert ask(s, "*OPC?" + " " * (65536 - 5)) == "1"
        assert ask(s, "SYST:ERR:COUN?") == "0"
    still_serving(server, gen)


def test_a_client_gone_mid_line_sends_nothing(serve, gen):
    server = serve()
    with connect("127.0.0.1", server.port) as s:
        s.sendall(b"OUTP1 ON;FREQ 15")
    wait_until(lambda: any(l.endswith(" left") for l in server.lines()), 5, "the client to be seen leaving")
    with connect("127.0.0.1", server.port) as s:
        assert ask(s, "OUTP1?;FREQ?") == f"0;{F1000}"
    still_serving(server, gen)


def test_a_client_that_stops_sending_still_gets_its_answers(serve, gen):
    # As `printf '*IDN?\n' | nc HOST PORT` does: the query and the end of
    # the client's sending arrive together.
    server = serve()
    with connect("127.0.0.1", server.port) as s:
        s.sendall(b"*IDN?;*OPC?\n")
        s.shutdown(socket.SHUT_WR)
        data = b""
        while True:
            chunk = s.recv(4096)
            if not chunk:
                break
            data += chunk
    assert data == f"{IDN};1\n".encode()


def test_a_client_that_never_reads_is_closed_and_the_others_go_on(serve, gen):
    server = serve()
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.connect(("127.0.0.1", server.port))
        s.settimeout(0.5)
        deadline = time.monotonic() + 20
        closed = False
        for _ in range(20000):   # at most 20000 * 600 bytes, and 20 s
            try:
                s.sendall(b"*IDN?\n" * 100)
            except (BrokenPipeError, ConnectionResetError):
                closed = True
                break
            except socket.timeout:
                pass
            if time.monotonic() > deadline:
                break
        assert closed or closed_by_peer(s)
    wait_until(lambda: any("closed: it does not read its answers" in l for l in server.lines()), 5,
               "the server to say why")
    still_serving(server, gen)


def test_a_flood_of_connections_is_bounded_and_the_rest_refused_at_once(serve, gen):
    server = serve()
    kept, refused = [], 0
    try:
        start = time.monotonic()
        for _ in range(40):
            kept.append(connect("127.0.0.1", server.port))
        wait_until(lambda: len([l for l in server.lines() if "refused: 16 connections already" in l]) == 24, 10,
                   "24 connections refused")
        assert time.monotonic() - start < 5
        for s in kept:
            if closed_by_peer(s, timeout=0.05):
                refused += 1
        assert refused == 40 - 16
    finally:
        for s in kept:
            s.close()
    wait_until(lambda: len([l for l in server.lines() if l.endswith(" left")]) == 16, 5, "the kept ones to leave")
    still_serving(server, gen)


MALFORMED_RPC = {
    "length_2_to_the_31_less_1": struct.pack(">I", 0xFFFFFFFF),
    "record_past_its_bound": struct.pack(">I", 0x80000000 | 70000) + b"x" * 1000,
    "seventeen_empty_fragments": struct.pack(">I", 0) * 17,
    "a_reply_not_a_call": record(struct.pack(">6I", 1, 1, 0, 0, 0, 0)),
    "header_cut_short": record(b"\x00\x00\x00\x01\x00"),
    "credentials_past_400_bytes": record(struct.pack(">7I", 1, 0, 2, CORE, 1, 10, 1) + struct.pack(">I", 404) +
                                         b"c" * 404 + struct.pack(">2I", 0, 0)),
    "random_bytes": bytes(random.Random(20).randrange(256) for _ in range(3000)),
}


@pytest.mark.parametrize("data", MALFORMED_RPC.values(), ids=MALFORMED_RPC.keys())
def test_a_malformed_rpc_record_closes_its_connection_only(vxi11_server, vxi11_at, gen, data):
    server = vxi11_server()
    host = vxi11_at[0]
    for port in (vxi11_at[1], server.core_port):
        with connect(host, port) as s:
            try:
                s.sendall(data)
            except (BrokenPipeError, ConnectionResetError):
                pass
            assert closed_by_peer(s, timeout=5), port
    # An RPC error it can answer keeps the connection: garbage arguments.
    with connect(host, server.core_port) as s:
        s.sendall(record(rpc_call(3, CORE, 1, 11, struct.pack(">2I", 1, 0))))
        assert reply_words(read_record(s)) == [3, 1, 0, 0, 0, 4]
        s.sendall(record(rpc_call(4, CORE, 1, 0)))
        assert reply_words(read_record(s)) == [4, 1, 0, 0, 0, 0]
    instrument = Link(*vxi11_at)
    try:
        assert instrument.query("*IDN?") == IDN
    finally:
        instrument.close()
    still_serving(server, gen)


CREATE_LINK = struct.pack(">4I", 1, 0, 0, 5) + b"inst0\0\0\0"


def create_links(s, count):
    """The errors of `count` CREATE_LINK calls on the connection."""
    answers = []
    for xid in range(count):
        s.sendall(record(rpc_call(xid, CORE, 1, 10, CREATE_LINK)))
        answers.append(reply_words(read_record(s))[6])
    return answers


def test_links_are_bounded(vxi11_server, vxi11_at):
    server = vxi11_server()
    host = vxi11_at[0]
    with connect(host, server.core_port) as s, connect(host, server.core_port) as t:
        # Half of them on one connection, then out of resources (9) for it.
        assert create_links(s, 10) == [0] * 8 + [9] * 2
        assert create_links(t, 9) == [0] * 8 + [9]   # every link made, none idle
        with connect(host, server.core_port) as u:
            assert create_links(u, 1) == [9]
        assert not [l for l in server.lines() if "taken back" in l]
    # The links went with their connections.
    wait_until(lambda: len([l for l in server.lines() if l.startswith("VXI-11 client ") and l.endswith(" left")]) == 3,
               5, "the connections to be seen leaving")
    with connect(host, server.core_port) as s:
        assert create_links(s, 1) == [0]


# ---- stopping, idling, starting -------------------------------------------------------

def cpu_ticks(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])   # utime + stime


def test_an_idle_server_uses_no_cpu_and_ctrl_c_stops_it_with_0(vxi11_server, vxi11_at, gen):
    server = vxi11_server()
    with connect(vxi11_at[0], server.port) as s:
        assert ask(s, "OUTP ON;*OPC?") == "1"
        time.sleep(0.2)   # back in its wait
        before = cpu_ticks(server.process.pid)
        time.sleep(3)   # a client connected, nothing asked
        assert cpu_ticks(server.process.pid) == before
    time.sleep(0.2)
    before = cpu_ticks(server.process.pid)
    time.sleep(2)
    assert cpu_ticks(server.process.pid) == before
    assert server.stop(signal.SIGINT) == 0
    assert server.lines()[-1] == "stopped"
    assert frames_after(gen, 1) == ["03 9C C4 20 00"]
    lines = gen.lines()
    assert not [l for l in lines if l.startswith("partial")]
    with pytest.raises(OSError):
        connect(vxi11_at[0], server.port, timeout=1).close()


def test_a_host_name_is_looked_up_ipv4_first(serve, gen):
    server = serve(listen="localhost:0")
    assert re.match(r"listening on 127\.0\.0\.1:\d+ \(SCPI", server.lines()[0]), server.lines()
    with connect("127.0.0.1", server.port) as s:
        assert ask(s, "*IDN?") == IDN


def test_ipv6_loopback_in_brackets(serve, gen):
    try:
        with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as probe:
            probe.bind(("::1", 0))
    except OSError as error:
        pytest.skip(f"this machine has no IPv6 loopback ({error})")
    server = serve("::1")
    assert re.match(r"listening on \[::1\]:\d+ ", server.lines()[0])
    with socket.create_connection(("::1", server.port), timeout=5) as s:
        assert ask(s, "*IDN?") == IDN


def test_the_portmapper_port_taken_says_so_and_serves_the_raw_socket(vxi11_server, vxi11_at, gen):
    host, portmapper = vxi11_at
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as holder:
        holder.bind((host, portmapper))
        holder.listen()
        server = vxi11_server()
        assert f"VXI-11 not served: port {portmapper} on {host}:{portmapper} cannot be had" in server.errors()
        with connect(host, server.port) as s:
            assert ask(s, "*IDN?") == IDN


def test_start_up_errors(work, line, gen):
    def run(*args):
        done = subprocess.run([str(native_sender()), *map(str, args)], cwd=work, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=30)
        return done.returncode, done.stdout.decode(), done.stderr.decode()
    code, out, err = run("--port", work / "no-such-device", "serve")
    assert code == 1 and out == "" and "no access to" in err
    code, out, err = run("--port", line.app, "serve", "--listen", "no-such-host.invalid:5025")
    assert code == 2 and "cannot listen on 'no-such-host.invalid': no address this system has, nor a host name" in err
    for bad in ("0", "60s"):
        done = subprocess.run([str(native_sender()), "--port", str(line.app), "serve"], cwd=work,
                              env={**os.environ, "WAVEDESK_SERVE_IDLE_MS": bad}, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=30)
        assert done.returncode == 2 and f"WAVEDESK_SERVE_IDLE_MS='{bad}' is no whole number" in done.stderr.decode()
    code, out, err = run("serve", "--listen", "127.0.0.1")
    assert code == 2 and "is not ADDR:PORT" in err
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        code, out, err = run("--port", line.app, "serve", "--listen", f"127.0.0.1:{taken.getsockname()[1]}")
        assert code == 1 and "cannot listen on 127.0.0.1:" in err and "in use" in err
    (work / "wavedesk.ini").write_bytes(settings_file("Port = COM9"))
    code, out, err = run("--ini", work / "missing.ini", "serve")
    assert code == 1 and "cannot read the settings file" in err
    assert gen.received_nothing()
