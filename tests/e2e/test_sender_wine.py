"""wavedesk-send.exe, the Windows build of the sender, under Wine on the
session's COM1 (a socat pty pair): the panel's frames for the panel's cases
and settings, Port read whole as the panel reads it, sweeps in
count and order, Ctrl+C between whole frames, bad input refused with nothing
on the line, and wavedesk.ini only read, also while another program holds it
open for writing."""
import json
import os
import re
import signal
import time

import pytest

from harness.line_reader import settled
from harness.line_settings import LineSettings, read_line_settings
from harness.panel import OLD_MTIME_NS
from harness.panel_texts import VERSION
from harness.sender import panel_frame_cases, win32_sender, win32_sender_in
from harness.settings_files import settings_file
from harness.util import wait_until
from harness.wine_session import windows_path
from test_channel_actions import SESSIONS
from test_sender_native import FRAME_LINE, SENDER_REFUSES, _unique, check_help_pages, help_pages

PANEL_CASES = _unique(panel_frame_cases(SESSIONS))


@pytest.fixture
def sender(panel):
    if not win32_sender().is_file():
        pytest.fail(f"{win32_sender()} does not exist: build the win32 preset (scripts/build.sh win32)", pytrace=False)
    exe = win32_sender_in(panel.scratch / "program")
    numbers = iter(range(10**6))

    def run(*args, timeout=30, cwd=None, extra_env=None):
        out_path = panel.scratch / f"send-{next(numbers)}.out"
        code, out = panel.session.run(exe, args, cwd=cwd or panel.workdir, out_path=out_path, timeout=timeout,
                                      extra_env=extra_env)
        err = (out_path.parent / (out_path.name + ".err")).read_text(errors="replace")
        return code, out.replace("\r\n", "\n"), err.replace("\r\n", "\n")

    run.exe = exe
    return run


def hex_of(data):
    return data.hex(" ").upper()


def test_each_frame_equals_the_panels_for_the_same_settings_and_field_text(panel, gen, sender):
    line = b""
    for case in PANEL_CASES:
        if case.name in SENDER_REFUSES:
            continue   # refused; the native test shows the message
        if case.settings is None:
            panel.settings_path.unlink(missing_ok=True)
        else:
            panel.write_settings(case.settings)
        code, out, err = sender("--port", "COM1", "set", case.channel, case.text)   # a case's file may name none
        assert code == 0, (case, err)
        assert FRAME_LINE.match(out.strip()).group(4) == case.frame, (case, out)
        wait_until(lambda: len(gen.received()) >= len(line) + 5, 5, f"the frame of {case.name}")
        now = settled(gen)
        assert hex_of(now[len(line):]) == case.frame, case
        line = now


def test_port_is_opened_by_its_whole_name_as_the_panel_opens_it(panel, gen, sender):
    panel.write_settings(settings_file("Port = COM12", "BaudRate = 19200"))
    # COM1, where a name cut to four characters would go, has a device too.
    code, out, err = sender("set", "2", "2000")
    assert (code, out) == (1, "") and "no access to COM12 (Port in wavedesk.ini)" in err
    assert gen.received() == b""
    panel.ports.disconnect("COM1")
    panel.ports.connect("COM12")
    code, out, err = sender("set", "2", "2000")
    assert code == 0, err
    assert hex_of(settled(gen)) == "05 37 89 41 00"
    # COM2 has no device behind it: the flag beats the settings.
    code, out, err = sender("--port", "COM2", "set", "2", "2000")
    assert (code, out) == (1, "") and "no access to COM2: " in err
    assert re.search(r"\(error \d+\)", err), err


def test_a_sweep_sends_its_frames_in_order(panel, gen, sender):
    code, out, err = sender("--port", "COM1", "sweep", "2", "1000", "2000", "250", "--dwell", "20")
    assert code == 0, err
    lines = out.splitlines()
    assert [re.match(r"n=(\d+) ", l).group(1) for l in lines] == ["0", "1", "2", "3", "4"]
    frames = [FRAME_LINE.match(l.split(" ms ")[1]).group(4) for l in lines]
    assert frames == ["05 9C C4 20 00", "05 C3 F5 28 00", "05 E9 26 31 00", "05 10 58 39 00", "05 37 89 41 00"]
    wait_until(lambda: len(gen.received()) >= 25, 5, "five frames")
    assert hex_of(settled(gen)) == " ".join(frames)
    times = [float(re.match(r"n=\d+ t=([\d.]+) ms", l).group(1)) for l in lines]
    assert all(t >= 20 * k for k, t in enumerate(times)), times
    assert sorted(t - 20 * k for k, t in enumerate(times))[len(times) // 2] < 5, times


def test_ctrl_c_stops_a_sweep_after_a_whole_frame(panel, gen, sender):
    log = panel.scratch / "sweep.log"
    process = panel.session.spawn(sender.exe, ["--port", "COM1", "sweep", "1", "1000", "100000", "1", "--dwell", "30"],
                                  cwd=panel.workdir, log_path=log)
    try:
        wait_until(lambda: len(gen.received()) >= 20, 15, "the sweep to be under way")
        # Wine turns SIGINT into the console's Ctrl+C event.
        process.send_signal(signal.SIGINT)
        code = process.wait(10)
    finally:
        if process.poll() is None:
            process.kill()
    assert code == 130
    text = log.read_text(errors="replace")
    printed = [l for l in text.splitlines() if l.startswith("n=")]
    assert f"stopped after {len(printed)} of 99001 frames" in text
    data = settled(gen)
    assert len(data) == 5 * len(printed), "a frame was cut short"
    assert hex_of(data[-5:]) == FRAME_LINE.match(printed[-1].split(" ms ")[1]).group(4)


# The Win32 build reads decimals with the same locale-free conversion: each
# text gives the word of the binary64 nearest its value (Python's float).
WRITTEN = {"1.5": 1.5, "1e6": 1e6, "1 kHz": 1000, "1.001 MHz": 1001000, "0.1": 0.1, "$5DC": 1500,
           "1.00000000000000011102230246251565404236316680908203126": 1.0000000000000002}
STEP = 20_000_000 / 10 / 2**32


def frame_of(channel, word):
    return hex_of(bytes([1 + 2 * channel]) + word.to_bytes(4, "little"))


def test_frequencies_with_units_and_fractions_are_read_as_on_linux(panel, gen, sender):
    line = b""
    for text, hz in WRITTEN.items():
        code, out, err = sender("--port", "COM1", "set", "1", text)
        assert code == 0, (text, err)
        frame = FRAME_LINE.match(out.strip())
        assert float(frame.group(2)) == hz, (text, out)
        expected = frame_of(1, round(hz / STEP))
        assert frame.group(4) == expected, text
        wait_until(lambda: len(gen.received()) >= len(line) + 5, 5, f"the frame of {text!r}")
        now = settled(gen)
        assert hex_of(now[len(line):]) == expected, text
        line = now


def test_json_names_the_opened_device_and_closes_with_the_end(panel, gen, sender):
    code, out, err = sender("--port", "COM1", "--json", "sweep", "2", "1k", "2k", "500", "--dwell", "20")
    assert code == 0, err
    records = [json.loads(l) for l in out.splitlines()]
    assert records[0] == {"opened": "\\\\.\\COM1", "port": "COM1", "baud": 9600}
    assert [r["req_hz"] for r in records[1:-1]] == [1000, 1500, 2000]
    assert all(r["sent"] for r in records[1:-1])
    assert records[-1] == {"end": "done", "frames": 3, "of": 3, "exit": 0}
    code, out, err = sender("set", "1", "1000")
    assert code == 2 and "wavedesk-send: no port is named, so nothing is sent: give --port DEVICE" in err
    panel.write_settings(settings_file("Port = COM1", "Cycle = 10"))
    code, out, err = sender("set", "1", "1000")
    assert "wavedesk-send: opened COM1 (Port in wavedesk.ini) at 9600 baud" in err


def test_exec_runs_through_cmd_with_the_frequencies_in_its_environment(panel, gen, sender):
    (panel.workdir / "points.txt").write_bytes(b"1000\r\n1.5k\r\n")
    code, out, err = sender("--port", "COM1", "list", "1", "points.txt", "--dwell", "20", "--exec",
                            "echo ch %WAVEDESK_CH% req %WAVEDESK_REQ_HZ% out %WAVEDESK_OUT_HZ%")
    assert code == 0, err
    lines = out.splitlines()
    assert [l for l in lines if not l.startswith("n=")] == ["ch 1 req 1000 out 1000.000164",
                                                           "ch 1 req 1500 out 1499.999780"]
    assert [l[:3] for l in lines] == ["n=0", "ch ", "n=1", "ch "]
    assert hex_of(settled(gen)) == "03 9C C4 20 00 03 E9 26 31 00"
    code, out, err = sender("--port", "COM1", "sweep", "1", "1000", "3000", "1000", "--dwell", "20", "--exec", "exit 3")
    assert code == 1 and "stopped after 1 of 3 frames: --exec command ended with exit code 3" in err


def test_the_line_settings_go_back_as_found_when_the_sender_ends(panel, gen, sender, app_line):
    # 38400 baud, two stop bits, RTS/CTS before; the sender's frame at 9600 8N1.
    code, out, err = sender("--port", "COM1", "set", "1", "1000")
    assert code == 0, err
    assert hex_of(settled(gen)) == "03 9C C4 20 00"
    assert read_line_settings(app_line) == LineSettings(38400, 8, "none", 2, rtscts=True)


EMPTY_PORT = settings_file("Port =")

# (arguments, exit code, message, settings file or None)
BAD = {
    "unknown_channel": (["set", "0", "1000"], 2, "unknown channel '0'"),
    "frequency_not_a_number": (["set", "1", "abc"], 2, "FREQ 'abc' is not understood: 'abc' is not a number"),
    "frequency_with_a_decimal_comma": (["set", "1", "1,5"], 2, "FREQ '1,5' is not understood: ',5' is not a unit"),
    "a_small_m": (["set", "1", "1mHz"], 2, "FREQ '1mHz' is not understood: 'mHz' could be millihertz or megahertz"),
    "frequency_out_of_range": (["set", "1", "2000000"], 2, "FREQ 2000000 Hz is out of range: the word carries 0 to "
                                                         "1999999.9995343387 Hz"),
    "sweep_past_the_top": (["sweep", "1", "1.9M", "2.1M", "100k", "--dwell", "20"], 2, "STOP 2100000 Hz is out of range"),
    "cycle_0": (["set", "1", "1000"], 1, "Cycle = 0 gives no step", settings_file("Cycle = 0")),
    "step_0": (["sweep", "1", "1000", "2000", "0", "--dwell", "20"], 2, "STEP is 0"),
    "step_of_the_wrong_sign": (["sweep", "1", "1000", "2000", "-10", "--dwell", "20"], 2, "STEP -10 leads away"),
    "dwell_below_the_frame_time": (["sweep", "1", "1000", "2000", "100", "--dwell", "5"], 2,
                                   "shorter than one frame on the line at 9600 baud"),
    # The system's reason, from FormatMessage, with its error number.
    "missing_port": (["--port", "COM3", "set", "1", "1000"], 1, "no access to COM3: "),
    "empty_port_in_the_settings": (["set", "1", "1000"], 1,
                                   "no access to  (Port in wavedesk.ini): Invalid name. (error 123)",
                                   EMPTY_PORT),
}


@pytest.mark.parametrize("case", BAD.values(), ids=BAD.keys())
def test_bad_input_is_refused_with_its_message_and_nothing_is_sent(panel, gen, sender, case):
    args, code, message, *settings = case
    if settings:
        panel.write_settings(settings[0])
    got, out, err = sender(*args)
    assert (got, out) == (code, "")
    assert message in err
    time.sleep(0.2)
    assert gen.received() == b""


def test_the_settings_file_is_read_while_another_program_holds_it_for_writing(panel, gen, sender):
    data = settings_file("; bench", "AccumLen = 24", "Cycle=10", "", "CurFreq1 = 7")
    panel.write_settings(data)
    # As the running panel holds it: write access, others may only read.
    with panel.hold(panel.settings_path, "w", "r"):
        code, out, err = sender("--port", "COM1", "set", "1", "1000")
    assert code == 0, err
    assert out.startswith("ch=1 req=1000 Hz word=8389 bytes=03 C5 20 00 00 ")
    assert hex_of(settled(gen)) == "03 C5 20 00 00"
    assert panel.settings_bytes() == data
    assert panel.settings_path.stat().st_mtime_ns == OLD_MTIME_NS
    assert sorted(p.name for p in panel.workdir.iterdir()) == ["wavedesk.ini"]


def test_a_missing_settings_file_is_not_created(panel, gen, sender):
    code, out, err = sender("set", "1", "1000")
    beside = windows_path(sender.exe.parent / "wavedesk.ini")
    assert (code, out) == (2, "")
    assert err == ("wavedesk-send: no port is named, so nothing is sent: give --port DEVICE, set WAVEDESK_PORT, "
                   f"or put a wavedesk.ini with a Port line, here or at {beside}\n")
    code, out, err = sender("--port", "COM1", "set", "1", "1000")
    assert code == 0, err
    assert err == "wavedesk-send: opened COM1 at 9600 baud\n"
    assert hex_of(settled(gen)) == "03 9C C4 20 00"
    code, out, err = sender("-v", "--dry-run", "set", "1", "1000")
    assert err == f"wavedesk-send: no wavedesk.ini here nor at {beside}; using the panel's defaults\n"
    assert list(panel.workdir.iterdir()) == []
    assert sorted(p.name for p in sender.exe.parent.iterdir()) == ["wavedesk-send.exe"]
    code, out, err = sender("--ini", windows_path(panel.workdir / "other.ini"), "set", "1", "1000")
    assert code == 1 and "cannot read the settings file" in err
    assert list(panel.workdir.iterdir()) == []


# The panel keeps its file in the folder it is started from, its own when it
# is double-clicked: a sender started elsewhere reads the one beside it.
def test_without_a_file_here_the_one_beside_the_program_is_read(panel, gen, sender):
    beside = sender.exe.parent / "wavedesk.ini"
    data = settings_file("Port = COM1", "AccumLen = 24")
    beside.write_bytes(data)
    os.utime(beside, ns=(OLD_MTIME_NS, OLD_MTIME_NS))
    code, out, err = sender("set", "1", "1000")
    assert code == 0, err
    assert out.startswith("ch=1 req=1000 Hz word=8389 bytes=03 C5 20 00 00 ")
    assert err == (f"wavedesk-send: settings from {windows_path(beside)}\n"
                   f"wavedesk-send: opened COM1 (Port in {windows_path(beside)}) at 9600 baud\n")
    # A file in the current folder comes first, as for the panel.
    panel.write_settings(settings_file("Port = COM1", "Cycle = 10"))
    code, out, err = sender("set", "1", "1000")
    assert code == 0 and " word=2147484 " in out, err
    assert err == "wavedesk-send: opened COM1 (Port in wavedesk.ini) at 9600 baud\n"
    assert hex_of(settled(gen)) == "03 C5 20 00 00 03 9C C4 20 00"
    assert beside.read_bytes() == data and beside.stat().st_mtime_ns == OLD_MTIME_NS


def test_wavedesk_port_names_the_port_and_port_wins_over_it(panel, gen, sender):
    code, out, err = sender("set", "1", "1000", extra_env={"WAVEDESK_PORT": "COM2"})   # COM2 has no device
    assert (code, out) == (1, "") and "no access to COM2 (WAVEDESK_PORT): " in err
    assert gen.received() == b""
    code, out, err = sender("--port", "COM1", "set", "1", "1000", extra_env={"WAVEDESK_PORT": "COM2"})
    assert code == 0 and err == "wavedesk-send: opened COM1 at 9600 baud\n", err
    assert hex_of(settled(gen)) == "03 9C C4 20 00"


def test_version_is_the_one_the_build_has(panel, sender):
    assert sender("--version") == (0, f"wavedesk-send {VERSION}\n", "")


def test_help_has_the_same_pages_with_the_windows_notes(wine_session, sender_exe, tmp_path):
    numbers = iter(range(100))

    def run(args):
        code, out = wine_session.run(sender_exe, args, cwd=tmp_path, out_path=tmp_path / f"help-{next(numbers)}.out")
        assert code == 0, args
        return out.replace("\r\n", "\n")
    check_help_pages(help_pages(run), ["/bin/sh", "SIGHUP", "/dev/tty", "~/wavedesk", "usbtmc"])
