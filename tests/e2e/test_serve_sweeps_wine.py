"""wavedesk-send.exe serve under Wine stepping the generator itself, on the
session's COM1: the bench generator's script of the native tests with
pyvisa (every frame in order and at its time, the same words as the
Windows sender's own sweep), ABORt in the middle of a pass, and *SAV, a
restart, *RCL."""
import signal
import time

import pytest

from harness.bench_script import (LINEAR, LIST, LOG, SENDER_COMMANDS, STEP, arrivals, check_schedule,
                                  decoded_by_the_generator, run_bench_script, sender_words, split_passes,
                                  word_of, words_of)
from harness.panel_texts import DEFAULT_SETTINGS
from harness.scpi_server import ask, connect
from harness.sender import Run, win32_sender_in
from harness.util import wait_until

pyvisa = pytest.importorskip("pyvisa", reason="python3-pyvisa is not installed (scripts/install-deps.sh)")


@pytest.fixture
def settings(panel):
    """The panel's first wavedesk.ini in the folder serve starts in: COM1,
    the defaults' line; the set-ups file goes beside it."""
    path = panel.workdir / "wavedesk.ini"
    path.write_bytes(DEFAULT_SETTINGS)
    return path


def wine_dry_run(panel, sender_exe):
    """Runs the Windows sender under Wine with the arguments given; its
    output as the native run_native gives it."""
    numbers = iter(range(10**6))

    def run(args):
        out_path = panel.scratch / f"dry-{next(numbers)}.out"
        code, out = panel.session.run(win32_sender_in(panel.scratch / "dry"), args, cwd=panel.workdir,
                                      out_path=out_path)
        err = (out_path.parent / (out_path.name + ".err")).read_text(errors="replace")
        return Run(code, out.replace("\r\n", "\n"), err)
    return run


def started(wine_serve):
    """(process, port, lines) of `wavedesk-send.exe serve` on a free loopback port."""
    return wine_serve(["--listen", "127.0.0.1:0"], lambda lines: True)


def stop(process):
    process.send_signal(signal.SIGINT)
    assert process.wait(15) == 0


def test_a_bench_generators_script_gets_every_frame_in_order_and_at_its_time(wine_serve, panel, gen, settings,
                                                                              sender_exe):
    _, port, lines = started(wine_serve)
    instrument = pyvisa.ResourceManager("@py").open_resource(
        f"TCPIP::127.0.0.1::{port}::SOCKET", read_termination="\n", write_termination="\n", timeout=15000)
    try:
        passes = run_bench_script(instrument)
    finally:
        instrument.close()
    frames = arrivals(gen)
    assert decoded_by_the_generator(gen.received(), settings) == [(c, w) for c, w, _ in frames]
    linear, log, listed = split_passes(frames, passes, before=(1, 0, 1))
    dry_run = wine_dry_run(panel, sender_exe)
    sender = {name: sender_words(dry_run, command) for name, command in SENDER_COMMANDS.items()}
    assert sender["linear"] == words_of(LINEAR)
    check_schedule(linear, passes[0], sender["linear"])
    check_schedule(log, passes[1], sender["log"])
    check_schedule(listed, passes[2], words_of(LIST))
    assert "channel 1: sweep of 11 points from 1000 to 2000 Hz started (0.220 s)" in lines()


def test_abort_stops_a_pass_after_the_frame_on_the_line(wine_serve, gen, settings):
    _, port, lines = started(wine_serve)
    with connect("127.0.0.1", port, timeout=15) as sock:
        assert ask(sock, "OUTP1 ON;FREQ:MODE SWE;STAR 100;STOP 10000;:SWE:POIN 100;TIME 2;:INIT;:STAT:OPER:COND?",
                   timeout=15) == "8"
        time.sleep(0.5)
        assert ask(sock, "ABOR;*OPC?;:STAT:OPER:COND?", timeout=15) == "1;0"
        stopped = len(gen.received()) // 5
        time.sleep(0.3)
        frames = arrivals(gen)
        assert len(frames) == stopped and 10 <= stopped <= 60, stopped
        assert ask(sock, "FREQ?", timeout=15) == repr(frames[-1][1] * STEP)


def test_saved_set_ups_survive_a_restart_of_serve(wine_serve, panel, gen, settings):
    process, port, _ = started(wine_serve)
    with connect("127.0.0.1", port, timeout=15) as sock:
        assert ask(sock, "OUTP1 ON;FREQ 1234;:SWE:POIN 33;*SAV 2;*OPC?;:SYST:ERR?", timeout=15) == '1;0,"No error"'
    stop(process)
    assert (panel.workdir / "wavedesk-setups.txt").is_file()
    assert settings.read_bytes() == DEFAULT_SETTINGS
    gen.drain()
    _, port, _ = started(wine_serve)
    with connect("127.0.0.1", port, timeout=15) as sock:
        assert ask(sock, "*RCL 2;*OPC?;OUTP1?;FREQ?;SWE:POIN?", timeout=15) == f"1;1;{word_of(1234) * STEP!r};33"
    wait_until(lambda: len(gen.received()) >= 5, 10, "the recalled frequency at the generator")
    assert [(c, w) for c, w, _ in arrivals(gen)] == [(1, word_of(1234))]
