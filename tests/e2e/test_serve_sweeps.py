"""wavedesk-send serve, the native build, stepping the generator itself:
pyvisa runs a bench generator's script unchanged (linear and logarithmic
sweeps, a list on a BUS trigger with *TRG, *OPC? after each), and every
frame reaches the line's far end in order and at its time, the same frames
word for word as `wavedesk-send sweep` of the same points, decoded by the
virtual generator; ABORt in the middle of a pass; a line that sticks in the
middle of one; *SAV, a restart of serve, then *RCL."""
import os
import signal
import time

import pytest

from harness.bench_script import (LINEAR, LIST, LOG, SENDER_COMMANDS, STEP, arrivals, check_schedule,
                                  decoded_by_the_generator, run_bench_script, sender_words, split_passes,
                                  word_of, words_of)
from harness.panel_texts import DEFAULT_SETTINGS
from harness.scpi_server import Server, ask, connect
from harness.sender import native_sender, run_native
from harness.serial_line import GenReader
from harness.util import wait_until
from harness.virtual_generator import VirtualGenerator, vgen_exe
from test_sender_native import line, programs, work  # noqa: F401 (fixtures)

pyvisa = pytest.importorskip("pyvisa", reason="python3-pyvisa is not installed (scripts/install-deps.sh)")

SETUPS = "wavedesk-setups.txt"


@pytest.fixture
def far(line):
    """What reaches the generator's end of the line, each read stamped."""
    reader = GenReader(line.gen)
    yield reader
    reader.close()


@pytest.fixture
def serve(work, line, far, tmp_path):
    """Starts the native server in `work`, whose wavedesk.ini is the panel's
    first one; stops it at the end (SIGTERM, exit 0)."""
    (work / "wavedesk.ini").write_bytes(DEFAULT_SETTINGS)
    started = []

    def start():
        server = Server([str(native_sender()), "--port", str(line.app)], "127.0.0.1",
                        tmp_path / f"serve-{len(started)}", cwd=work).start()
        started.append(server)
        return server
    yield start
    for server in started:
        if server.process.poll() is None:
            assert server.stop() == 0, server.errors()


def instrument_at(port):
    return pyvisa.ResourceManager("@py").open_resource(
        f"TCPIP::127.0.0.1::{port}::SOCKET", read_termination="\n", write_termination="\n", timeout=10000)


def test_a_bench_generators_script_gets_every_frame_in_order_and_at_its_time(serve, far, work):
    server = serve()
    gen = instrument_at(server.port)
    try:
        passes = run_bench_script(gen)
    finally:
        gen.close()
    frames = arrivals(far)
    assert decoded_by_the_generator(far.received(), work / "wavedesk.ini") == [(c, w) for c, w, _ in frames]
    # OUTP1 ON sends CurFreq1 before the sweeps, OUTP2 ON CurFreq2 before the list.
    assert frames[0][:2] == (1, word_of(1000))
    assert frames[1 + len(LINEAR.hertz) + len(LOG.hertz)][:2] == (2, word_of(2000))
    linear, log, listed = split_passes(frames, passes, before=(1, 0, 1))
    sender = {name: sender_words(lambda args: run_native(args, cwd=work), command)
              for name, command in SENDER_COMMANDS.items()}
    assert sender["linear"] == words_of(LINEAR)
    check_schedule(linear, passes[0], sender["linear"])
    check_schedule(log, passes[1], sender["log"])
    check_schedule(listed, passes[2], words_of(LIST))
    lines = server.lines()
    assert "channel 1: sweep of 11 points from 1000 to 2000 Hz started (0.220 s)" in lines
    assert any(l.startswith("channel 1: sweep of 41 points from 10 to 100000 Hz ended after 0.8") for l in lines)
    assert any(l.startswith("channel 2: list of 4 points, 500 to 2500 Hz ended after 0.1") for l in lines)
    assert len([l for l in lines if l.startswith("channel ")]) == 6, lines


def test_abort_stops_a_pass_after_the_frame_on_the_line(serve, far):
    server = serve()
    with connect("127.0.0.1", server.port) as sock:
        assert ask(sock, "OUTP1 ON;FREQ:MODE SWE;STAR 100;STOP 10000;:SWE:POIN 100;TIME 2;:INIT;:STAT:OPER:COND?") == "8"
        time.sleep(0.5)
        during = float(ask(sock, "FREQ?"))   # the step that went out whole last
        time.sleep(0.05)
        assert round(during / STEP) in [w for _, w, _ in arrivals(far)]
        assert ask(sock, "ABOR;*OPC?;:STAT:OPER:COND?;:INIT:CONT?") == "1;0;0"
        stopped = len(far.received()) // 5
        time.sleep(0.3)
        frames = arrivals(far)
        assert len(frames) == stopped, "no step after ABORt"
        assert 10 <= stopped <= 60, stopped
        assert ask(sock, "FREQ?") == repr(frames[-1][1] * STEP)   # the channel keeps the last step
        assert ask(sock, "SYST:ERR?") == '0,"No error"'
    assert any(f"stopped after {stopped - 1} points" in l and l.endswith(": ABORt") for l in server.lines()), \
        server.lines()


def test_saved_set_ups_survive_a_restart_of_serve(serve, far, work):
    server = serve()
    with connect("127.0.0.1", server.port) as sock:
        sock.sendall(b"OUTP1 ON;FREQ 1234;:SOUR2:FREQ 777;:FREQ:MODE LIST;:LIST:FREQ 300,400;DWEL 0.05\n")
        sock.sendall(b"SWE:POIN 33;TIME 3.3;SPAC LOG;:TRIG:SOUR BUS;*SAV 7\n")
        assert ask(sock, "*OPC?;SYST:ERR?") == '1;0,"No error"'
    assert server.stop() == 0
    assert (work / SETUPS).is_file()
    assert (work / "wavedesk.ini").read_bytes() == DEFAULT_SETTINGS, "the panel's file is never written"
    far.drain()
    server = serve()
    with connect("127.0.0.1", server.port) as sock:
        query = "OUTP1?;OUTP2?;FREQ?;SOUR2:FREQ?;:FREQ:MODE?;:LIST:FREQ?;DWEL?;:SWE:POIN?;TIME?;SPAC?;:TRIG:SOUR?"
        before = ask(sock, query)
        assert ask(sock, "*RCL 7;*OPC?") == "1"
        after = ask(sock, query)
        assert after == f"1;0;{word_of(1234) * STEP!r};{word_of(777) * STEP!r};LIST;300,400;0.05;33;3.3;LOG;BUS"
        assert before != after
        assert ask(sock, "*RCL 8;SYST:ERR?") == '-222,"Data out of range;no set-up is saved in slot 8"'
    wait_until(lambda: len(far.received()) >= 5, 5, "the recalled frequency at the generator")
    assert [(c, w) for c, w, _ in arrivals(far)] == [(1, word_of(1234))]


def fill_until_full(link):
    """Fills the pty of a generator that stopped reading until a pause brings
    no more room (the kernel moves bytes on to the reader's side a little
    later, making room again); gives the bytes it took."""
    fd = os.open(link, os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
    filled = 0
    try:
        while True:
            before = filled
            while True:
                try:
                    filled += os.write(fd, bytes([0x05]))   # never a whole frame for channel 1
                except BlockingIOError:
                    break
            if filled == before:
                return filled
            time.sleep(0.2)
    finally:
        os.close(fd)


def test_a_line_that_sticks_stops_the_pass_and_owes_its_starter_240(tmp_path):
    gen = VirtualGenerator(vgen_exe(), link=tmp_path / "gen-line", ini=tmp_path / "no-such.ini",
                           out=tmp_path / "vgen.out", log=tmp_path / "vgen.log").start()
    server = Server([str(native_sender()), "--port", str(tmp_path / "gen-line")], "127.0.0.1", tmp_path / "serve",
                    cwd=tmp_path).start()
    try:
        with connect("127.0.0.1", server.port) as starter, connect("127.0.0.1", server.port) as other:
            assert ask(starter, "OUTP1 ON;FREQ:MODE SWE;:SWE:POIN 100;TIME 2;:INIT;:STAT:OPER:COND?") == "8"
            time.sleep(0.2)
            gen.process.send_signal(signal.SIGSTOP)
            fill_until_full(tmp_path / "gen-line")
            wait_until(lambda: ask(other, "STAT:OPER:COND?") == "0", 5, "the pass to stop")
            assert ask(other, "SYST:ERR?") == '0,"No error"', "owed to the client that started it only"
            assert ask(starter, "SYST:ERR?;SYST:ERR?") == \
                '-240,"Hardware error;a step of channel 1\'s sweep did not go out whole";0,"No error"'
            gen.process.send_signal(signal.SIGCONT)
        assert any("stopped after" in l and l.endswith(": a step did not go out whole") for l in server.lines()), \
            server.lines()
        assert "the frame for channel 1 did not go out whole" in server.errors()
    finally:
        if gen.process.poll() is None:
            gen.process.send_signal(signal.SIGCONT)
        gen.kill()
        if server.process.poll() is None:
            assert server.stop() == 0, server.errors()
