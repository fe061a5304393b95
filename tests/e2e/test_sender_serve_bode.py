"""wavedesk-send serve --vxi11, the native build, as the generator of an
oscilloscope's built-in Bode plot: a scope emulator (harness/bode_scope.py,
a VXI-11 client of its own written from the public protocol) of either
family (GETPORT over TCP; over UDP with a fresh port each time) against the
virtual generator on a pty. The portmapper runs on a free port of the
test's own, so that these never skip; one case takes port 111 itself where
it can be had."""
import re
import socket
import struct

import pytest

from harness.bode_scope import FAMILIES, Scope, log_sweep
from harness.loopback import free_loopback_for_port_111, free_port_run, free_portmapper_port, random_loopback
from harness.onc_rpc import CORE, opaque, record, rpc_call
from harness.scpi_server import Server, ask, connect, vxi11_ports
from harness.sender import native_sender
from harness.util import wait_until
from test_sender_native import STEP, bytes_of, gen, line, programs, work  # noqa: F401 (fixtures)
from test_sender_serve import IDN, F2000

SET_UP_LINES = ["C1: amplitude 2 V, offset 0 V asked for: set the board's knob to match",
                "C1 on at 15000 Hz (SINE, amplitude 2 V, offset 0 V, load 50)"]


class BodeServer:
    def __init__(self, server, portmapper_port, core_ports):
        self.server, self.portmapper_port, self.core_ports = server, portmapper_port, core_ports
        self.host = server.host
        self.start_lines = len(server.lines())

    def lines_after_start(self):
        return self.server.lines()[self.start_lines:]


@pytest.fixture
def bode_serve(work, line, gen, tmp_path):
    """Starts the native server with VXI-11 on a loopback address of the
    test's own, the portmapper on a free port (or `portmapper_port`)."""
    started = []

    def start(*args, host=None, portmapper_port=None):
        host = host or random_loopback()
        port = portmapper_port or free_portmapper_port(host)
        command = [str(native_sender()), "--port", str(line.app), "--vxi11", *args]
        if port != 111:
            command += ["--portmapper-port", str(port)]
        server = Server(command, host, tmp_path / f"serve-{len(started)}", cwd=work).start()
        started.append(server)
        wait_until(lambda: vxi11_ports(server.lines()) or "VXI-11 not served" in server.errors(), 10,
                   "the VXI-11 start-up lines")
        found = vxi11_ports(server.lines())
        assert found, server.errors()
        assert found[0] == port and len(set(found[1])) == 10, server.lines()
        return BodeServer(server, port, found[1])
    yield start
    for server in started:
        if server.process.poll() is None:
            assert server.stop() == 0, server.errors()


def frames_at(gen, count, timeout=5):
    wait_until(lambda: len(gen.frames()) >= count, timeout, f"{count} frames at the generator")
    return gen.frames()


def word_of(frame_line):
    return int(re.search(r" word=(\d+) ", frame_line).group(1))


def output_hz(text):
    """The frequency a word really gives, as the server writes it."""
    shortest = repr(round(float(text) / STEP) * STEP)
    return shortest[:-2] if shortest.endswith(".0") else shortest


def bode_run(scope, gen, channel=1, points=None, was_on=False):
    """A whole Bode plot run on `channel`: identity, set-up, the sweep with
    each frame checked as it comes (one per step, the new word, on that
    channel, before the step's session ends), the end. A set-up on a
    channel still on sends its frequency twice (BSWV, then OUTP ON)."""
    points = points or log_sweep(10, 1e6, 31)
    assert scope.identify() == "IDN-SGLT-PRI SDG1062X"
    start = len(gen.frames())
    scope.set_up(channel)
    before = start + (2 if was_on else 1)
    got = frames_at(gen, before)
    assert len(got) == before and all(f" ch={channel} word={round(15000 / STEP)} " in f for f in got[start:])
    before -= 1
    for k, hz in enumerate(points, start=1):
        scope.step(channel, hz)
        # The write's reply came after the frame left the driver: the frame is
        # on its way to the generator, and it is this step's.
        got = frames_at(gen, before + 1 + k)
        assert len(got) == before + 1 + k, hz
        assert f" ch={channel} " in got[-1] and word_of(got[-1]) == round(float(hz) / STEP), (hz, got[-1])
    assert scope.command(f"C{channel}:BSWV?") == (f"C{channel}:BSWV WVTP,SINE,FRQ,{output_hz(points[-1])}HZ,"
                                                   "AMP,2V,OFST,0V,PHSE,0")
    scope.end(channel)
    return points


@pytest.mark.parametrize("family", FAMILIES)
def test_a_bode_run_steers_channel_1_frame_by_frame(bode_serve, gen, family):
    served = bode_serve()
    scope = Scope(family, served.host, served.portmapper_port)
    points = bode_run(scope, gen)
    assert len(gen.frames()) == 1 + len(points)   # the end sends nothing
    assert not [f for f in gen.frames() if " ch=2 " in f]
    # The scope's sessions are quiet: its set-up and its sweep's end only.
    wait_until(lambda: len(served.lines_after_start()) >= 3, 5, "the sweep's end line")
    assert served.lines_after_start() == SET_UP_LINES + [f"C1 off: a sweep of {len(points)} points from 10 to "
                                                         "1000000 Hz"]
    sessions = len(scope.ports)
    assert sessions == len(points) + 4
    if family == "HD":
        # Every port of the pool in turn, each one listening.
        assert scope.ports[:10] == served.core_ports and scope.ports[10:20] == served.core_ports
    else:
        assert set(scope.ports) == {served.core_ports[0]}
    # The other channel untouched; standard SCPI answered beside it, with no
    # error left by the dialect.
    with connect(served.host, served.server.port) as s:
        assert ask(s, "OUTP2?;SOUR2:FREQ?;OUTP1?;SYST:ERR?") == f"0;{F2000};0;0,\"No error\""
    assert scope.command("*IDN?;C2:OUTP?;:SYST:ERR?") == f"{IDN};C2:OUTP OFF,LOAD,HZ,PLRT,NOR;0,\"No error\""


@pytest.mark.parametrize("family", FAMILIES)
def test_out_of_range_sends_nothing_queues_an_error_and_says_so(bode_serve, gen, family):
    served = bode_serve()
    scope = Scope(family, served.host, served.portmapper_port)
    scope.set_up(2)
    frames_at(gen, 1)
    assert scope.command("C2:BSWV FRQ,2500000;:SYST:ERR?;:SYST:ERR?") == '-222,"Data out of range";0,"No error"'
    assert scope.command("C2:BSWV WVTP,NOISE;:SYST:ERR?") == '-224,"Illegal parameter value"'
    assert scope.command("C2:BSWV?") == f"C2:BSWV WVTP,SINE,FRQ,{output_hz('15000')}HZ,AMP,2V,OFST,0V,PHSE,0"
    wait_until(lambda: any("out of range" in l for l in served.lines_after_start()), 5, "the out-of-range line")
    assert [l for l in served.lines_after_start() if "out of range" in l] == [
        "C2: 2500000 Hz asked for is out of range (0 to 1999999.9995343387 Hz): nothing sent"]
    assert len(gen.frames()) == 1
    # The run goes on.
    scope.step(2, "1000")
    assert word_of(frames_at(gen, 2)[-1]) == round(1000 / STEP)


def vanish(scope, how):
    """A session the scope leaves half way."""
    if how == "after_getport":
        scope.getport()
        return
    link = scope.open_link()
    with link.sock as s:
        if how == "mid_write":
            call = record(rpc_call(99, CORE, 1, 11, struct.pack(">iIIi", link.id, 1000, 0, 8) +
                                   opaque(b"C1:BSWV FRQ,1234\n")))
            s.sendall(call[:len(call) - 6])
        elif how == "before_reading":
            s.sendall(record(rpc_call(99, CORE, 1, 11, struct.pack(">iIIi", link.id, 1000, 0, 8) +
                                      opaque(b"IDN-SGLT-PRI?\n"))))


@pytest.mark.parametrize("family", FAMILIES)
@pytest.mark.parametrize("how", ["after_getport", "after_create_link", "mid_write", "before_reading"])
def test_a_scope_that_vanishes_mid_session_leaves_nothing_behind(bode_serve, gen, family, how):
    served = bode_serve()
    scope = Scope(family, served.host, served.portmapper_port)
    scope.set_up(1)
    frames_at(gen, 1)
    vanish(scope, how)
    # Nothing of the half session reached the line, and the next run is served whole.
    bode_run(scope, gen, points=log_sweep(100, 1e5, 7), was_on=True)
    assert len(gen.frames()) == 1 + 2 + 7
    if how == "before_reading":
        wait_until(lambda: any("sweep of 7 points" in l for l in served.lines_after_start()), 5, "the end line")
    # A scope's half session is as quiet as a whole one; a link that never
    # spoke is announced as any other VXI-11 client's.
    noisy = [l for l in served.lines_after_start() if l.startswith("VXI-11 client ")]
    if how == "after_create_link" or how == "mid_write":
        wait_until(lambda: len([l for l in served.lines_after_start() if l.startswith("VXI-11 client ")]) == 2, 5,
                   "the silent link to be seen leaving")
        noisy = [l for l in served.lines_after_start() if l.startswith("VXI-11 client ")]
        assert noisy[0].endswith(" connected") and noisy[1].endswith(" left"), noisy
    else:
        assert noisy == []


def test_verbose_announces_every_session_and_the_model_can_be_changed(bode_serve, gen):
    served = bode_serve("-v", "--idn-model", "SDG2042X")
    scope = Scope("HD", served.host, served.portmapper_port)
    assert scope.command("IDN-SGLT-PRI?") == "IDN-SGLT-PRI SDG2042X"
    scope.set_up(1)
    scope.end(1)
    wait_until(lambda: len([l for l in served.lines_after_start() if l.endswith(" left")]) == 3, 5,
               "three sessions to be seen leaving")
    lines = served.lines_after_start()
    assert len([l for l in lines if re.match(r"VXI-11 client 127\.[\d.]+:\d+ connected$", l)]) == 3, lines
    assert "C1 off" in lines


def test_the_core_ports_from_a_base_the_user_sets(bode_serve, gen):
    host = random_loopback()
    base = free_port_run(host, 10)
    served = bode_serve("--core-ports", str(base), host=host)
    assert served.core_ports == list(range(base, base + 10))
    scope = Scope("HD", served.host, served.portmapper_port)
    for _ in range(12):
        assert scope.identify()
    assert scope.ports == list(range(base, base + 10)) + [base, base + 1]
    # A TCP GETPORT is always given the first.
    xe = Scope("X-E", served.host, served.portmapper_port)
    xe.identify()
    xe.identify()
    assert xe.ports == [base, base]


def test_core_ports_that_cannot_be_had_leave_the_raw_socket_serving(work, line, gen, tmp_path):
    host = random_loopback()
    base = free_port_run(host, 10)
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as holder:
        holder.bind((host, base + 4))
        holder.listen()
        server = Server([str(native_sender()), "--port", str(line.app), "--vxi11", "--portmapper-port",
                         str(free_portmapper_port(host)), "--core-ports", str(base)], host, tmp_path / "serve",
                        cwd=work).start()
        try:
            wait_until(lambda: "VXI-11 not served" in server.errors(), 10, "the server to say why")
            assert f"no ports for its core channel (port {base + 4}: " in server.errors()
            with connect(host, server.port) as s:
                assert ask(s, "IDN-SGLT-PRI?") == "IDN-SGLT-PRI SDG1062X"
        finally:
            assert server.stop() == 0


@pytest.mark.parametrize("family", FAMILIES)
def test_on_port_111_itself(bode_serve, gen, family):
    host, reason = free_loopback_for_port_111()
    if host is None:
        pytest.skip(f"port 111 cannot be bound on any loopback address here ({reason}); the cases above run the "
                    "same sessions with the portmapper on a port of their own")
    bode_serve(host=host, portmapper_port=111)
    scope = Scope(family, host, 111)
    bode_run(scope, gen, points=log_sweep(1000, 10000, 3))
    assert len(gen.frames()) == 4
