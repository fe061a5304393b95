"""wavedesk-send.exe serve --vxi11 under Wine as the generator of an
oscilloscope's Bode plot: the scope emulator of either family
(harness/bode_scope.py) over loopback (Wine's Winsock is the host's), the
frames read at the far end of the session's COM1 (a socat pty pair), the
portmapper on a free port of the test's own so that it never skips."""
import struct

import pytest

from harness.bode_scope import FAMILIES, Scope, log_sweep
from harness.line_reader import settled
from harness.loopback import free_portmapper_port, random_loopback
from harness.scpi_server import ask, connect, vxi11_ports
from harness.util import wait_until
from test_sender_serve_bode import output_hz, vanish

STEP = 20_000_000 / 10 / 2**32   # the defaults' hertz per word unit


def frame(channel, hz):
    return bytes([3 if channel == 1 else 5]) + struct.pack("<I", round(float(hz) / STEP))


@pytest.fixture
def wine_bode(wine_serve):
    """Starts `wavedesk-send.exe --port COM1 serve --vxi11` in the panel's
    folder with the portmapper on a free port (wine_serve: stopped with Ctrl+C
    at the end)."""
    def start():
        host = random_loopback()
        portmapper = free_portmapper_port(host)
        process, port, lines = wine_serve(["--listen", f"{host}:0", "--vxi11", "--portmapper-port", portmapper],
                                          lambda lines: vxi11_ports(lines) or any("VXI-11 not served" in l
                                                                                  for l in lines))
        assert vxi11_ports(lines()), "\n".join(lines())
        return host, portmapper, port, vxi11_ports(lines())[1], lines
    return start


@pytest.mark.parametrize("family", FAMILIES)
def test_the_windows_build_is_a_scopes_bode_generator(panel, gen, wine_bode, family):
    host, portmapper, port, core_ports, lines = wine_bode()
    start_lines = len(lines())
    gen.drain()
    scope = Scope(family, host, portmapper, timeout=10)
    sent = []

    def frames_now():
        wait_until(lambda: len(gen.received()) >= 5 * len(sent), 10, f"{len(sent)} frames at the generator")
        return settled(gen)

    assert scope.identify() == "IDN-SGLT-PRI SDG1062X"
    scope.set_up(1)
    sent.append(frame(1, 15000))
    assert frames_now() == b"".join(sent)
    points = log_sweep(10, 1e6, 13)
    for hz in points:
        scope.step(1, hz)
        sent.append(frame(1, hz))
        assert frames_now() == b"".join(sent), hz   # this step's frame, whole, and nothing else
    assert scope.command("C1:BSWV?") == f"C1:BSWV WVTP,SINE,FRQ,{output_hz(points[-1])}HZ,AMP,2V,OFST,0V,PHSE,0"
    # Out of range: an error in the session's queue, nothing sent.
    assert scope.command("C1:BSWV FRQ,2500000;:SYST:ERR?") == '-222,"Data out of range"'
    # A scope that vanishes mid-write sends nothing; the next session is served.
    vanish(scope, "mid_write")
    scope.step(1, "1000")
    sent.append(frame(1, 1000))
    scope.end(1)
    assert frames_now() == b"".join(sent)
    # The other channel untouched; standard SCPI answered with no error left.
    with connect(host, port, timeout=10) as s:
        assert ask(s, "OUTP2?;OUTP1?;SYST:ERR?", timeout=10) == '0;0;0,"No error"'
    assert scope.command("*OPC?;C2:OUTP?;:SYST:ERR?") == '1;C2:OUTP OFF,LOAD,HZ,PLRT,NOR;0,"No error"'
    if family == "HD":
        assert scope.ports[:10] == core_ports
    else:
        assert set(scope.ports) == {core_ports[0]}
    wait_until(lambda: any(l.startswith("C1 off") for l in lines()), 10, "the sweep's end line")
    said = [l for l in lines()[start_lines:] if not l.startswith(("VXI-11 client ", "client "))]
    assert said == ["C1: amplitude 2 V, offset 0 V asked for: set the board's knob to match",
                    "C1 on at 15000 Hz (SINE, amplitude 2 V, offset 0 V, load 50)",
                    "C1: 2500000 Hz asked for is out of range (0 to 1999999.9995343387 Hz): nothing sent",
                    f"C1 off: a sweep of {len(points) + 1} points from 10 to 1000000 Hz"], lines()
    # Only the link that vanished before it spoke was announced, coming and going.
    wait_until(lambda: len([l for l in lines()[start_lines:] if l.startswith("VXI-11 client ")]) == 2, 10,
               "the half session to be seen leaving")
