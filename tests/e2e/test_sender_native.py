"""wavedesk-send built for Linux, run natively against the virtual generator
over a socat pty pair: the panel's own frames for the panel's own cases,
frequencies as people write them, nothing sent out of range, sweeps in
count, order and time, lists and --exec, Ctrl+C, SIGTERM, SIGHUP and a
closed output between whole frames, a failed frame reported as failed, every
bad input refused with the system's reason and nothing on the line, the line
put back as found, and wavedesk.ini only ever read."""
import grp
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import termios
import time
from pathlib import Path

import pytest

from harness.line_settings import LineSettings, read_line_settings, unsettle_line
from harness.panel_texts import VERSION
from harness.sender import HELP_PAGES, REPO, RUN_TIMEOUT, help_command, native_sender, panel_frame_cases, run_native
from harness.serial_line import PtyPair
from harness.settings_files import settings_file
from harness.util import wait_until
from harness.virtual_generator import VirtualGenerator, vgen_exe
from test_channel_actions import SESSIONS

OLD_MTIME_NS = 978_307_200 * 10**9   # 2001-01-01: a rewrite shows even with the same bytes
FRAME_LINE = re.compile(r"ch=(\d) req=(\S+) Hz word=(\d+) bytes=([0-9A-F ]+?) out=(\S+) Hz$")
STEP = 20_000_000 / 10 / 2**32        # the defaults' hertz per word unit
TOP = (2**32 - 1) * STEP              # the defaults' highest frequency

# The panel's cases the sender refuses, with its exit code and a part of its
# message: texts that are no frequency (the panel reads them as 0 Hz),
# frequencies outside what the word carries (the panel sends a wrapped word),
# and settings without a step (the panel sends word 0).
SENDER_REFUSES = {
    "empty_field_set_while_on_sends_0_Hz_and_shows_0-3": (2, "FREQ '' is not understood: no number"),
    "pasted_text_is_read_leniently-5": (2, "is not understood"),   # full-width digits
    "numbers_beyond_32_bits_keep_their_low_32_bits-3": (2, "FREQ 4294967296 Hz is out of range: the word carries 0 to"),
    "numbers_beyond_32_bits_keep_their_low_32_bits-5": (2, "FREQ 2147483648 Hz is out of range"),
    "negative_frequency_pasted_into_channel_2-2": (2, "FREQ -1000 Hz is out of range"),
    "Cycle_0_gives_zero_words_for_every_frequency-1": (1, "Cycle = 0 gives no step"),
    "Cycle_0_gives_zero_words_for_every_frequency-3": (1, "Cycle = 0 gives no step"),
    "ties_go_to_even_with_a_step_of_2_Hz-8": (2, "FREQ -5 Hz is out of range"),
    "tuning_word_is_a_true_division-1": (2, "FREQ 1000008898 Hz is out of range"),
    "tuning_word_rounds_each_step_to_binary64-1": (2, "FREQ 1239384066 Hz is out of range"),
}


def word_of(hz, step=STEP):
    """The word as the sender computes it: binary64 division, ties to even
    (Python's round on a float)."""
    return round(hz / step)


@pytest.fixture(autouse=True)
def programs():
    for exe in (native_sender(), vgen_exe()):
        if not (exe.is_file() and os.access(exe, os.X_OK)):
            pytest.fail(f"{exe} does not exist: build the host preset (scripts/build.sh host)", pytrace=False)


@pytest.fixture
def work(tmp_path):
    directory = tmp_path / "work"
    directory.mkdir()
    return directory


@pytest.fixture
def line(tmp_path):
    """A socat pty pair: the sender opens APP, the generator listens on GEN."""
    pair = PtyPair(tmp_path / "serial", tmp_path / "socat.log").start()
    try:
        yield pair
    finally:
        pair.stop()


class Generator(VirtualGenerator):
    """wavedesk-vgen on the GEN end of the pair (default settings)."""

    def start(self, timeout=10):
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                [str(self.exe), str(self.link), "--ini", str(self.ini), "--out", str(self.out)],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        wait_until(lambda: any(l.startswith("listening on") for l in self.lines()), timeout,
                   "the virtual generator to listen")
        return self

    def received_nothing(self):
        return not [l for l in self.lines() if l.startswith(("frame ", "partial frame"))]


@pytest.fixture
def gen(line, tmp_path):
    generator = Generator(vgen_exe(), link=line.gen, ini=tmp_path / "no-such.ini",
                          out=tmp_path / "vgen.out", log=tmp_path / "vgen.log").start()
    try:
        yield generator
    finally:
        generator.kill()


def stopped_lines(generator):
    """The generator's report once it has ended (a partial frame shows then)."""
    assert generator.stop() == 0
    return generator.lines()


def write_ini(path, data):
    path.write_bytes(data)
    os.utime(path, ns=(OLD_MTIME_NS, OLD_MTIME_NS))


def bytes_of(frame_line):
    return frame_line.split(" bytes=")[1].split(" out=")[0]


def words_at(generator):
    return [int(re.search(r" word=(\d+) ", l).group(1)) for l in generator.frames()]


# ---- the panel's frames --------------------------------------------------------------

def _unique(cases):
    seen, out = set(), []
    for case in cases:
        key = (case.settings, case.channel, case.text)
        if key not in seen:
            seen.add(key)
            out.append(case)
    return out


PANEL_CASES = _unique(panel_frame_cases(SESSIONS))


def test_each_frame_equals_the_panels_for_the_same_settings_and_field_text(work, line, gen):
    expected, refused = [], []
    for number, case in enumerate(PANEL_CASES):
        ini = work / f"case-{number}.ini"
        write_ini(ini, case.settings if case.settings is not None else b"")
        run = run_native(["--ini", ini, "--port", line.app, "set", case.channel, case.text], cwd=work)
        if case.name in SENDER_REFUSES:
            code, message = SENDER_REFUSES[case.name]
            assert (run.code, run.out) == (code, ""), (case, run.err)
            assert message in run.err, (case, run.err)
            refused.append(case.name)
            continue
        assert run.code == 0, (case, run.err)
        match = FRAME_LINE.match(run.out.strip())
        assert match and match.group(4) == case.frame, (case, run.out)
        expected.append(case.frame)
        wait_until(lambda: len(gen.frames()) == len(expected), 5, f"frame {len(expected)} at the generator")
        assert bytes_of(gen.frames()[-1]) == case.frame, case
        # The generator reads the word the sender says it will load.
        assert f"word={match.group(3)} " in gen.frames()[-1]
    assert sorted(refused) == sorted(SENDER_REFUSES)
    lines = stopped_lines(gen)
    assert [bytes_of(l) for l in lines if l.startswith("frame ")] == expected
    assert not [l for l in lines if l.startswith(("partial", "warning"))]


def cooked_line(device):
    """Output processing on as on a fresh terminal: a sender that left it on
    would send 0A as 0D 0A."""
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        attrs = termios.tcgetattr(fd)
        attrs[1] |= termios.OPOST | termios.ONLCR
        termios.tcsetattr(fd, termios.TCSANOW, attrs)
    finally:
        os.close(fd)


def output_processing(device):
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return termios.tcgetattr(fd)[1] & (termios.OPOST | termios.ONLCR)
    finally:
        os.close(fd)


def test_a_set_prints_what_the_generator_reports_and_puts_the_line_back_as_found(work, line, gen):
    unsettle_line(line.app_device())   # 38400 baud, two stop bits, RTS/CTS: all to be changed
    cooked_line(line.app_device())
    run = run_native(["--port", line.app, "set", "1", "1000"], cwd=work)
    assert (run.code, run.out) == (0, "ch=1 req=1000 Hz word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz\n")
    assert run.err == f"wavedesk-send: opened {line.app} at 9600 baud\n"   # no settings file: said with -v only
    wait_until(lambda: gen.frames(), 5, "the frame at the generator")
    lines = gen.lines()
    assert "frame ch=1 word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz" in lines
    # The sender ended: the line is as it was before it.
    assert read_line_settings(line.app_device()) == LineSettings(38400, 8, "none", 2, rtscts=True)
    assert output_processing(line.app_device()) == termios.OPOST | termios.ONLCR

    # Bytes 0A and 0D go out as they are, though the line was cooked before.
    run = run_native(["--port", line.app, "set", "2", "398"], cwd=work)
    assert run.code == 0 and " bytes=05 AA 0A 0D 00 " in run.out
    wait_until(lambda: len(gen.frames()) == 2, 5, "the second frame at the generator")
    lines = stopped_lines(gen)
    assert bytes_of(gen.frames()[1]) == "05 AA 0A 0D 00"
    assert not [l for l in lines if l.startswith("partial")]
    assert not (work / "wavedesk.ini").exists(), "a missing wavedesk.ini was created"


def test_while_it_sends_the_line_is_as_the_panel_sets_it(work, line, gen):
    unsettle_line(line.app_device())
    process = subprocess.Popen([str(native_sender()), "--port", str(line.app), "sweep", "1", "1000", "100000", "1",
                                "--dwell", "20"], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        wait_until(lambda: len(gen.frames()) >= 2, 10, "the sweep to be under way")
        during = read_line_settings(line.app_device())
        process.send_signal(signal.SIGINT)
        assert process.wait(5) == 130
    finally:
        if process.poll() is None:
            process.kill()
    assert during == LineSettings(9600, 8, "none", 1, rtscts=False)
    assert read_line_settings(line.app_device()) == LineSettings(38400, 8, "none", 2, rtscts=True)


# ---- sweeps ---------------------------------------------------------------------

SWEEPS = {
    "linear_up": (["sweep", "1", "1000", "2000", "100", "--dwell", "20"], list(range(1000, 2001, 100))),
    "linear_down_not_reaching_stop": (["sweep", "2", "5000", "1000", "-1500", "--dwell", "20"], [5000, 3500, 2000]),
    # Every point kept as it falls: 11 from 1 to 10 Hz at 10 per decade.
    "log_10_per_decade": (["sweep", "1", "1", "10", "--log", "10", "--dwell", "20"],
                          [10 ** (k / 10) for k in range(11)]),
    "fractions": (["sweep", "2", "0.1", "0.3", "0.1", "--dwell", "20"], [0.1, 0.2, 0.3]),
}


@pytest.mark.parametrize("args, freqs", SWEEPS.values(), ids=SWEEPS.keys())
def test_a_sweep_sends_its_frames_in_order_one_dwell_apart(work, line, gen, args, freqs):
    dry = run_native(["--dry-run", *args], cwd=work)
    run = run_native(["--port", line.app, *args], cwd=work)
    assert run.code == 0, run.err
    assert len(run.lines) == len(freqs)
    times = []
    for k, (printed, planned, freq) in enumerate(zip(run.lines, dry.lines, freqs)):
        n, t, rest = re.match(r"n=(\d+) t=([\d.]+) ms (.*)$", printed).groups()
        frame = FRAME_LINE.match(rest)
        assert int(n) == k and float(frame.group(2)) == pytest.approx(freq, rel=1e-15), printed
        assert int(frame.group(3)) == word_of(float(frame.group(2)))
        assert planned.endswith(rest) and planned.startswith(f"n={k} t={20 * k}.000 ms ")
        times.append(float(t))
    # Each frame is due at start + k * 20 ms and never goes early; on a
    # loaded machine one may go late, but not most of them (the unit tests
    # show that lateness never carries over).
    assert all(t >= 20 * k for k, t in enumerate(times)), times
    assert sorted(t - 20 * k for k, t in enumerate(times))[len(times) // 2] < 5, times
    wait_until(lambda: len(gen.frames()) == len(freqs), 5, "every frame at the generator")
    lines = stopped_lines(gen)
    assert [bytes_of(l) for l in lines if l.startswith("frame ")] == [
        FRAME_LINE.match(l.split(" ms ")[1]).group(4) for l in run.lines]
    # The generator's out= is the sender's out=.
    assert [l.split(" out=")[1] for l in lines if l.startswith("frame ")] == [
        l.split(" out=")[1] for l in run.lines]


def test_json_gives_the_opened_port_one_object_per_frame_and_the_end(work, line, gen):
    run = run_native(["--json", "--port", line.app, "sweep", "2", "100", "300", "100", "--dwell", "10"], cwd=work)
    assert run.code == 0, run.err
    objects = [json.loads(l) for l in run.lines]
    assert objects[0] == {"opened": str(line.app), "port": str(line.app), "baud": 9600}
    frames = objects[1:-1]
    assert [(o["n"], o["ch"], o["req_hz"], o["sent"]) for o in frames] == [(0, 2, 100, True), (1, 2, 200, True),
                                                                          (2, 2, 300, True)]
    assert frames[0]["bytes"] == "05 DC 46 03 00" and frames[0]["word"] == 214748
    assert frames[0]["out_hz"] == pytest.approx(214748 * STEP, abs=1e-6)
    assert objects[-1] == {"end": "done", "frames": 3, "of": 3, "exit": 0}
    assert "opened" not in run.err   # the JSON record says it
    wait_until(lambda: len(gen.frames()) == 3, 5, "three frames")


@pytest.mark.parametrize("stop_signal, code", [(signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129)],
                         ids=["ctrl_c", "sigterm", "sighup"])
def test_a_signal_stops_a_sweep_after_a_whole_frame(work, line, gen, stop_signal, code):
    process = subprocess.Popen([str(native_sender()), "--json", "--port", str(line.app), "sweep", "1", "1000",
                                "100000", "1", "--dwell", "30"], cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        wait_until(lambda: len(gen.frames()) >= 4, 10, "the sweep to be under way")
        process.send_signal(stop_signal)
        out, err = process.communicate(timeout=5)
    finally:
        if process.poll() is None:
            process.kill()
    assert process.returncode == code
    records = [json.loads(l) for l in out.decode().splitlines()]
    printed = [r for r in records if "n" in r]
    assert all(r["sent"] for r in printed)
    assert records[-1] == {"end": "stopped", "frames": len(printed), "of": 99001, "exit": code,
                           "error": f"stopped after {len(printed)} of 99001 frames"}
    assert re.search(rf"stopped after {len(printed)} of 99001 frames", err.decode())
    time.sleep(0.2)
    lines = stopped_lines(gen)
    frames = [l for l in lines if l.startswith("frame ")]
    assert len(frames) == len(printed) and not [l for l in lines if l.startswith("partial")]
    assert bytes_of(frames[-1]) == printed[-1]["bytes"]


# ---- bad input: its message, a non-zero exit, nothing on the line --------------------

HOSTILE_FREQUENCIES = {
    "1e400": "too large", "-1e400": "too large", "1e-400": "too close to 0", "nan": "'nan' is not a number",
    "inf": "'inf' is not a number", "0x10": "'x10' is not a unit", "1,5": "',5' is not a unit", "": "no number",
    "--": "'-' is not a number", "kHz": "no number before the unit", "12abc": "'abc' is not a unit",
    "1 kHz Hz": "is not a unit", "$5DC Hz": "is not a hexadecimal digit", "1e": "has no digits", "9" * 1001: "longer than",
    "１２３": "is not a number", "1\n2": "is not a unit",
}

BAD = {
    "unknown_channel": (["set", "3", "1000"], 2, "unknown channel '3'"),
    **{f"frequency_{n}": (["set", "1", "--", text] if text.startswith("-") else ["set", "1", text], 2,
                          f"FREQ '{text}' is not understood: |{why}")
       for n, (text, why) in enumerate(HOSTILE_FREQUENCIES.items())},
    "start_not_a_number": (["sweep", "1", "low", "2000", "100", "--dwell", "20"], 2, "START 'low' is not understood"),
    # A small m: millihertz in SI, megahertz to SCPI; neither is guessed.
    **{f"small_m_{n}": (args, 2, f"{what} is not understood: '{unit}' could be millihertz or megahertz: write MHz for "
                                 "megahertz, or the number in Hz")
       for n, (args, what, unit) in enumerate([
           (["set", "1", "1mHz"], "FREQ '1mHz'", "mHz"),
           (["set", "2", "1 m"], "FREQ '1 m'", "m"),
           (["sweep", "1", "1 mhz", "2k", "1k", "--dwell", "20"], "START '1 mhz'", "mhz"),
           (["sweep", "1", "1k", "0.5mHZ", "--log", "3", "--dwell", "20"], "STOP '0.5mHZ'", "mHZ"),
           (["list", "1", "{work}/milli.list", "--dwell", "20"], "line 2 of {work}/milli.list: '2 mHz'", "mHz"),
       ])},
    # Out of range: nothing sent, and the range said.
    "negative": (["set", "1", "--", "-5"], 2, "FREQ -5 Hz is out of range: the word carries 0 to 1999999.9995343387 Hz"),
    "beyond_32_bits": (["set", "1", "99999999999"], 2, "FREQ 99999999999 Hz is out of range"),
    "the_word_2_to_the_32": (["set", "1", "2000000"], 2, "FREQ 2000000 Hz is out of range"),
    "huge_hexadecimal": (["set", "1", "$" + "F" * 40], 2, "Hz is out of range"),
    "a_sweep_past_the_top": (["sweep", "1", "1900000", "2100000", "100000", "--dwell", "20"], 2,
                             "STOP 2100000 Hz is out of range"),
    "a_log_sweep_past_the_top": (["sweep", "1", "1k", "10M", "--log", "3", "--dwell", "20"], 2,
                                 "STOP 10000000 Hz is out of range"),
    "a_word_of_25_bits_for_a_24_bit_accumulator": (["--ini", "{work}/accum-24.ini", "--port", "{app}", "set", "1",
                                                    "2000000"], 2, "0 to 1999999.8807907104 Hz with these settings (24-bit"),
    "step_0": (["sweep", "1", "1000", "2000", "0", "--dwell", "20"], 2, "STEP is 0"),
    "step_of_the_wrong_sign": (["sweep", "1", "2000", "1000", "100", "--dwell", "20"], 2,
                               "STEP 100 leads away from STOP"),
    "step_too_fine": (["sweep", "1", "0", "1M", "1e-6", "--dwell", "20"], 2, "gives more than 4294967296 frames"),
    "dwell_below_the_frame_time": (["sweep", "1", "1000", "2000", "100", "--dwell", "5"], 2,
                                   "--dwell 5 ms is shorter than one frame on the line at 9600 baud (5.208 ms)"),
    "dwell_below_the_frame_time_at_baud": (["--baud", "2400", "sweep", "1", "1000", "2000", "100", "--dwell", "20"],
                                           2, "at 2400 baud (20.833 ms)"),
    # Settings without a usable step: refused before the port is opened (the
    # port named here does not exist, and that is not what is said).
    "cycle_0": (["--ini", "{work}/cycle-0.ini", "--port", "{work}/no-such-device", "set", "1", "1000"], 1,
                "Cycle = 0 gives no step"),
    "negative_genfreq": (["--ini", "{work}/genfreq-negative.ini", "--port", "{work}/no-such-device", "sweep", "1", "1",
                          "2", "1", "--dwell", "20"], 1, "GenFreq = -5 is below 0: every frequency would be negative"),
    "genfreq_0": (["--ini", "{work}/genfreq-0.ini", "--port", "{app}", "set", "1", "1000"], 1, "GenFreq = 0 gives a step of 0 Hz"),
    # Ports: the system's reason.
    "missing_port": (["--port", "{work}/no-such-device", "set", "1", "1000"], 1,
                     "no access to {work}/no-such-device: No such file or directory"),
    "a_file_is_no_port": (["--port", "{work}/plain-file", "set", "1", "1000"], 1,
                          "no access to {work}/plain-file: Inappropriate ioctl for device: not a serial port"),
    "a_folder_is_no_port": (["--port", "{work}", "set", "1", "1000"], 1, "no access to {work}: Is a directory"),
    "a_com_name_on_linux": (["--port", "COM999", "set", "1", "1000"], 1,
                            "no access to COM999 (the device /dev/ttyS998): No such file or directory"),
    "settings_file_named_but_missing": (["--ini", "{work}/none.ini", "--port", "{app}", "set", "1", "1000"], 1,
                                        "cannot read the settings file {work}/none.ini: No such file or directory"),
    "settings_file_is_a_folder": (["--ini", "{work}", "--port", "{app}", "set", "1", "1000"], 1,
                                  "cannot read the settings file {work}: Is a directory"),
    "baud_rate_0_in_the_settings": (["--ini", "{work}/baud-0.ini", "--port", "{app}", "set", "1", "1000"], 1,
                                    "no access to {app}: BaudRate 0 is no line speed"),
    "negative_baud_rate_in_the_settings": (["--ini", "{work}/baud-negative.ini", "--port", "{app}", "set", "1",
                                            "1000"], 1, "no access to {app}: BaudRate -9600 is no line speed"),
    "port_in_the_settings_empty": (["--ini", "{work}/empty-port.ini", "set", "1", "1000"], 1,
                                   "no access to  (Port in {work}/empty-port.ini): no such port"),
    # Lists: every line read and checked before the first frame.
    "list_with_a_bad_line": (["list", "1", "{work}/bad.list", "--dwell", "20"], 2,
                             "line 3 of {work}/bad.list: '1,5' is not understood"),
    "list_with_a_line_out_of_range": (["list", "1", "{work}/high.list", "--dwell", "20"], 2,
                                      "line 2 of {work}/high.list: 3000000 Hz is out of range"),
    "list_file_missing": (["list", "1", "{work}/none.list", "--dwell", "20"], 2,
                          "cannot read {work}/none.list: No such file or directory"),
    "list_empty": (["list", "1", "{work}/plain-file", "--dwell", "20"], 2, "no frequency in {work}/plain-file"),
}


@pytest.mark.parametrize("args, code, message", BAD.values(), ids=BAD.keys())
def test_bad_input_is_refused_with_its_message_and_nothing_is_sent(work, line, gen, args, code, message):
    (work / "plain-file").write_bytes(b"")
    write_ini(work / "empty-port.ini", settings_file("Port ="))
    write_ini(work / "baud-0.ini", settings_file("BaudRate = 0"))
    write_ini(work / "baud-negative.ini", settings_file("BaudRate = -9600"))
    write_ini(work / "accum-24.ini", settings_file("AccumLen = 24"))
    write_ini(work / "cycle-0.ini", settings_file("Cycle = 0"))
    write_ini(work / "genfreq-negative.ini", settings_file("GenFreq = -5"))
    write_ini(work / "genfreq-0.ini", settings_file("GenFreq = 0"))
    (work / "bad.list").write_bytes(b"1000\n2000\n1,5\n")
    (work / "high.list").write_bytes(b"1000\r\n3M\r\n")
    (work / "milli.list").write_bytes(b"1000\n2 mHz\n")
    fill = {"work": str(work), "app": str(line.app)}
    args = [a.format(**fill) for a in args]
    if "--port" not in args and "--ini" not in args:
        args = ["--port", str(line.app), *args]
    run = run_native(args, cwd=work)
    assert run.code == code
    assert run.out == ""
    for part in message.format(**fill).split("|"):
        assert part in run.err
    time.sleep(0.1)
    assert gen.received_nothing(), gen.lines()
    assert gen.stop() == 0 and gen.received_nothing(), gen.lines()


# ---- frequencies as people write them -------------------------------------------------

WRITTEN = {"1k": 1000, "1e6": 1e6, "1.5": 1.5, "1 kHz": 1000, "1.001 MHz": 1001000, "2.5E-3": 0.0025, "$5DC": 1500,
           "0.25khz": 250, "0.5 KHZ": 500, "1.5 Mhz": 1.5e6, "0.25MHZ": 250000, "1999999.9995": 1999999.9995, "0": 0}


def test_frequencies_are_read_with_units_and_fractions_and_each_gives_its_own_word(work, line, gen):
    for number, (text, hz) in enumerate(WRITTEN.items()):
        run = run_native(["--port", line.app, "set", "2", text], cwd=work)
        assert run.code == 0, (text, run.err)
        frame = FRAME_LINE.match(run.out.strip())
        assert float(frame.group(2)) == hz, (text, run.out)
        assert int(frame.group(3)) == word_of(hz), text
        wait_until(lambda: len(gen.frames()) == number + 1, 5, f"the frame of {text!r}")
    assert words_at(gen) == [word_of(hz) for hz in WRITTEN.values()]
    # A fraction of a hertz makes a word of its own: 1.5 Hz is not 1 Hz.
    assert word_of(1.5) != word_of(1)


def test_above_half_the_update_rate_the_frame_goes_with_a_warning(work, line, gen):
    run = run_native(["--port", line.app, "set", "1", "1.5M"], cwd=work)
    assert run.code == 0, run.err
    assert ("1500000 Hz is above half the update rate (1000000 Hz, GenFreq / Cycle / 2): the generator puts out "
            "an alias; sent anyway") in run.err
    sweep = run_native(["--dry-run", "sweep", "1", "900k", "1.1M", "50k", "--dwell", "10"], cwd=work)
    assert sweep.code == 0 and "2 frequencies, the first 1050000 Hz, are above half the update rate" in sweep.err
    wait_until(lambda: gen.frames(), 5, "the frame")
    assert words_at(gen) == [word_of(1.5e6)]


def test_an_accumulator_length_the_panel_takes_as_32_is_noted(work, line, gen):
    write_ini(work / "accum-16.ini", settings_file("AccumLen = 16"))
    run = run_native(["--ini", work / "accum-16.ini", "--port", line.app, "set", "1", "1000"], cwd=work)
    assert run.code == 0, run.err
    assert "AccumLen = 16 is taken as 32, as the panel takes every value but 24" in run.err
    assert run.out.startswith("ch=1 req=1000 Hz word=2147484 ")


# ---- output that tells the truth --------------------------------------------------------

def test_a_frame_that_fails_when_the_line_goes_is_reported_failed_and_ends_the_sweep(work, line, gen):
    process = subprocess.Popen([str(native_sender()), "--json", "--port", str(line.app), "sweep", "1", "1000",
                                "100000", "1", "--dwell", "20"], cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        wait_until(lambda: len(gen.frames()) >= 3, 10, "the sweep to be under way")
        line.stop()   # the adapter is pulled: the far end of the pty goes away
        out, err = process.communicate(timeout=10)
    finally:
        if process.poll() is None:
            process.kill()
    assert process.returncode == 1, err
    records = [json.loads(l) for l in out.decode().splitlines()]
    frames = [r for r in records if "n" in r]
    assert all(r["sent"] for r in frames[:-1]) and "error" not in frames[-2]
    failed = frames[-1]
    assert failed["sent"] is False and "Input/output error" in failed["error"], failed
    assert records[-1]["end"] == "line_failed" and records[-1]["exit"] == 1
    assert records[-1]["frames"] == len(frames) - 1 and records[-1]["of"] == 99001
    assert "Input/output error" in err.decode()


def test_a_closed_output_stops_the_sweep_after_the_frame_in_flight(work, line, gen):
    process = subprocess.Popen([str(native_sender()), "--port", str(line.app), "sweep", "1", "1000", "100000", "1",
                                "--dwell", "20"], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    try:
        first = process.stdout.readline()   # as | head -1 does
        process.stdout.close()
        code = process.wait(10)
        err = process.stderr.read().decode()
    finally:
        if process.poll() is None:
            process.kill()
    assert first.startswith(b"n=0 ")
    assert code == 1, err
    sent = int(re.search(r"standard output is closed: stopped after (\d+) of 99001 frames", err).group(1))
    time.sleep(0.2)
    lines = stopped_lines(gen)
    assert len([l for l in lines if l.startswith("frame ")]) == sent and sent >= 2
    assert not [l for l in lines if l.startswith("partial")]


def test_a_port_without_permission_says_so_and_who_may_open_it(work, line, gen):
    # As root every open succeeds: run the sender as nobody, on a line that
    # belongs to the group dialout, as serial devices do.
    os.chown(line.app_device(), -1, grp.getgrnam("dialout").gr_gid)
    os.chmod(line.app_device(), 0o660)
    run = run_native(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", native_sender(), "--port",
                      line.app_device(), "set", "1", "1000"], cwd="/", raw=True)
    group = grp.getgrgid(os.stat(line.app_device()).st_gid).gr_name
    assert run.code == 1, run.err
    assert (f"no access to {line.app_device()}: Permission denied ({line.app_device()} belongs to the group "
            f"{group}: add yourself to it") in run.err
    assert gen.received_nothing()


# ---- lists and --exec ----------------------------------------------------------------------

def test_a_list_is_read_from_a_file_or_a_pipe_and_sent_in_order(work, line, gen):
    (work / "points.txt").write_bytes(b"100\r\n1.5k\r\n\r\n2.5 kHz\r\n")
    run = run_native(["--port", line.app, "list", "2", work / "points.txt", "--dwell", "10"], cwd=work)
    assert run.code == 0, run.err
    assert [FRAME_LINE.match(l.split(" ms ")[1]).group(2) for l in run.lines] == ["100", "1500", "2500"]
    done = subprocess.run(f"printf '7\\n8\\n9\\n' | {native_sender()} --port {line.app} --json list 1 --dwell 10",
                          shell=True, cwd=work, capture_output=True, timeout=RUN_TIMEOUT)
    assert done.returncode == 0, done.stderr
    records = [json.loads(l) for l in done.stdout.decode().splitlines()]
    assert [r["req_hz"] for r in records if "n" in r] == [7, 8, 9]
    wait_until(lambda: len(gen.frames()) == 6, 5, "six frames")
    assert words_at(gen) == [word_of(f) for f in (100, 1500, 2500, 7, 8, 9)]


METER = """#!/bin/sh
# A stand-in for a meter: notes the point and how many frames the generator
# had reported when it was asked, and prints a reading.
frames=$(grep -c '^frame ' "$VGEN_OUT")
echo "$WAVEDESK_N $WAVEDESK_CH $WAVEDESK_REQ_HZ $WAVEDESK_OUT_HZ $frames" >> "$METER_LOG"
echo "reading $WAVEDESK_REQ_HZ"
[ "$WAVEDESK_N" != "$METER_FAILS_AT" ]
"""


def test_exec_runs_after_each_frame_with_the_frequencies_and_a_failure_stops_the_sweep(work, line, gen):
    meter = work / "meter.sh"
    meter.write_text(METER)
    meter.chmod(0o755)
    log = work / "meter.log"
    env = {**os.environ, "VGEN_OUT": str(gen.out), "METER_LOG": str(log), "METER_FAILS_AT": "none"}
    args = [native_sender(), "--port", line.app, "sweep", "1", "1", "10", "--log", "2", "--dwell", "30",
            "--exec", f"{meter} && echo after"]
    started = time.monotonic()
    done = subprocess.run(list(map(str, args)), cwd=work, env=env, capture_output=True, timeout=RUN_TIMEOUT)
    elapsed = time.monotonic() - started
    assert done.returncode == 0, done.stderr
    out = done.stdout.decode().splitlines()
    # Each frame's line, then the command's output.
    assert [l.split(" ")[0] for l in out] == ["n=0", "reading", "after", "n=1", "reading", "after", "n=2", "reading",
                                             "after"]
    rows = [l.split() for l in log.read_text().splitlines()]
    assert [r[0] for r in rows] == ["0", "1", "2"] and all(r[1] == "1" for r in rows)
    assert [float(r[2]) for r in rows] == pytest.approx([1, 10 ** 0.5, 10], rel=1e-15)
    assert [r[3] for r in rows] == [l.split(" out=")[1].split(" ")[0] for l in out if l.startswith("n=")]
    # The generator had each frame before the meter was asked.
    assert [int(r[4]) for r in rows] == [1, 2, 3]
    assert elapsed >= 3 * 0.030

    env["METER_FAILS_AT"] = "1"
    log.unlink()
    failed = subprocess.run(list(map(str, args)), cwd=work, env=env, capture_output=True, timeout=RUN_TIMEOUT)
    assert failed.returncode == 1
    assert "stopped after 2 of 3 frames: --exec command ended with exit code 1" in failed.stderr.decode()
    assert failed.stdout.decode().splitlines()[-1].startswith("reading 3.16227766")   # no "after", no n=2
    assert len(log.read_text().splitlines()) == 2
    wait_until(lambda: len(gen.frames()) == 5, 5, "five frames in all")


def test_exec_takes_the_values_only_from_the_environment(work, line, gen):
    # A command that would show any text spliced into it: the frequencies
    # never are, however they were written.
    (work / "points.txt").write_text("1e3\n$5DC\n")
    done = run_native(["--port", line.app, "list", "1", work / "points.txt", "--dwell", "10", "--exec",
                       "printf '%s|%s\\n' \"$WAVEDESK_REQ_HZ\" \"$0\""], cwd=work)
    assert done.code == 0, done.err
    assert [l for l in done.lines if not l.startswith("n=")] == ["1000|sh", "1500|sh"]
    # The command gets SIGPIPE as usual, though the sender ignores it: `yes`
    # ends quietly when `head` has had its line.
    piped = run_native(["--port", line.app, "list", "1", work / "points.txt", "--dwell", "10", "--exec",
                        "yes | head -1"], cwd=work)
    assert piped.code == 0 and "Broken pipe" not in piped.err, piped.err


# ---- the settings file is only ever read ------------------------------------------------

def test_the_settings_file_is_read_as_the_panel_reads_it_and_never_written(work, line, gen):
    ini = work / "wavedesk.ini"
    data = settings_file("; bench", "port = COM12", "AccumLen = 24", "Cycle=10", "", "[Later]", "AccumLen = 32")
    write_ini(ini, data)
    # Another program keeps it open for writing meanwhile (the panel does).
    with open(ini, "r+b"):
        run = run_native(["--port", line.app, "set", "1", "1000"], cwd=work)
        sweep = run_native(["--port", line.app, "sweep", "2", "1000", "2000", "1000", "--dwell", "10"], cwd=work)
    assert run.code == 0 and sweep.code == 0, run.err + sweep.err
    assert run.out.startswith("ch=1 req=1000 Hz word=8389 bytes=03 C5 20 00 00 ")
    assert ini.read_bytes() == data
    assert ini.stat().st_mtime_ns == OLD_MTIME_NS
    assert sorted(p.name for p in work.iterdir()) == ["wavedesk.ini"]
    wait_until(lambda: len(gen.frames()) == 3, 5, "three frames")
    assert [bytes_of(l) for l in gen.frames()] == ["03 C5 20 00 00", "05 C5 20 00 00", "05 89 41 00 00"]


def test_port_in_the_settings_is_named_whole_and_one_too_long_is_shown_cut(work, gen):
    # Neither name is a device, whole or cut to four characters.
    for value, shown in [("CNCA0", "CNCA0"), ("CNC" + "7" * 253, "CNC" + "7" * 252 + "...")]:
        write_ini(work / "wavedesk.ini", settings_file(f"Port = {value}"))
        run = run_native(["set", "1", "1000"], cwd=work)
        assert (run.code, run.out) == (1, ""), run.err
        assert f"no access to {shown} (Port in wavedesk.ini)" in run.err
    assert gen.received_nothing(), gen.lines()


def test_a_bad_command_line_never_reads_the_settings(work):
    ini = work / "wavedesk.ini"
    os.mkdir(ini)   # would fail any read
    run = run_native(["set", "9", "1000"], cwd=work)
    assert run.code == 2 and "unknown channel" in run.err and "settings" not in run.err


def test_a_port_another_sender_holds_is_refused(work, line, gen):
    holder = subprocess.Popen([str(native_sender()), "--port", str(line.app), "sweep", "1", "1000", "1100", "1",
                               "--dwell", "20"], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    try:
        wait_until(lambda: len(gen.frames()) >= 2, 10, "the first sender to be under way")
        run = run_native(["--port", line.app, "set", "2", "2000"], cwd=work)
        holder.send_signal(signal.SIGINT)
        out, _ = holder.communicate(timeout=5)
    finally:
        if holder.poll() is None:
            holder.kill()
    assert run.code == 1 and run.out == ""
    assert f"no access to {line.app}: Device or resource busy: another program holds the port" in run.err
    time.sleep(0.2)
    frames = [l for l in stopped_lines(gen) if l.startswith("frame ")]
    assert len(frames) == len(out.decode().splitlines())
    assert all(" bytes=03 " in f for f in frames), "the second sender's frame got through"


# ---- a settings file that cannot be read ------------------------------------------------

NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


@pytest.fixture
def open_work():
    """A working folder anyone may enter (pytest's own are the owner's alone):
    the no-access case runs the sender as the user nobody, since root reads
    every file."""
    directory = Path(tempfile.mkdtemp(prefix="wavedesk-send-"))
    directory.chmod(0o755)
    try:
        yield directory
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def _unreadable_place(work, kind):
    """Puts something that cannot be read where the settings file goes."""
    path = work / "wavedesk.ini"
    if kind == "folder":
        path.mkdir()
    elif kind == "fifo":
        os.mkfifo(path)   # with no writer: a sender that opened it for reading would wait
    elif kind == "no_access":
        write_ini(path, settings_file("Cycle = 5"))
        path.chmod(0)
    return path


def _run_sender(args, work, as_nobody):
    command = [str(native_sender()), *map(str, args)]
    if as_nobody and os.geteuid() == 0:
        command = NOBODY + command
    return subprocess.run(command, cwd=work, stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_TIMEOUT)


# (what is there, --ini given, the system's reason)
UNREADABLE = {
    "named_file_missing": (None, True, "No such file or directory"),
    "named_folder": ("folder", True, "Is a directory"),
    "folder_in_the_default_place": ("folder", False, "Is a directory"),
    "fifo_in_the_default_place": ("fifo", False, "not a plain file"),
    "no_read_access": ("no_access", True, "Permission denied"),
}


@pytest.mark.parametrize("kind, named, reason", UNREADABLE.values(), ids=UNREADABLE.keys())
def test_a_settings_file_that_cannot_be_read_fails_with_the_systems_reason(open_work, kind, named, reason):
    as_nobody = kind == "no_access"
    if as_nobody:
        if os.geteuid() == 0 and shutil.which("setpriv") is None:
            pytest.skip("setpriv (util-linux) is needed to run the sender as another user")
        # The same user reads a readable file in the same folder: only the file's own access is missing.
        write_ini(open_work / "readable.ini", settings_file("Cycle = 5"))
        control = _run_sender(["--ini", open_work / "readable.ini", "--dry-run", "set", "1", "1000"], open_work, True)
        assert control.returncode == 0, control.stderr
        (open_work / "readable.ini").unlink()
    path = _unreadable_place(open_work, kind)
    done = _run_sender([*(["--ini", path] if named else []), "--dry-run", "set", "1", "1000"], open_work, as_nobody)
    shown = path if named else "wavedesk.ini"
    assert (done.returncode, done.stdout) == (1, b""), done.stderr
    assert done.stderr.decode() == f"wavedesk-send: cannot read the settings file {shown}: {reason}\n"
    assert sorted(p.name for p in open_work.iterdir()) == ([] if kind is None else ["wavedesk.ini"])


# ---- one settings home: the panel's file, WAVEDESK_PORT, --verbose, --version -----------

def sender_env(**values):
    """The run's environment without the panel's folder or port of the run's
    own (conftest), and with `values`."""
    env = {k: v for k, v in os.environ.items() if k not in ("WAVEDESK_DIR", "WAVEDESK_PORT", "HOME")}
    env.update({k: str(v) for k, v in values.items()})
    return env


def test_without_a_file_here_the_sender_reads_the_panels_own_and_names_it(work, line, gen, tmp_path):
    home = tmp_path / "home"
    panel_ini = home / "wavedesk" / "wavedesk.ini"
    panel_ini.parent.mkdir(parents=True)
    data = settings_file("Port = COM999", "AccumLen = 24", "CurFreq1 = 7")
    write_ini(panel_ini, data)
    env = sender_env(HOME=home)
    run = run_native(["--port", line.app, "set", "1", "1000"], cwd=work, env=env)
    assert run.code == 0, run.err
    assert run.out.startswith("ch=1 req=1000 Hz word=8389 bytes=03 C5 20 00 00 ")
    assert run.err == f"wavedesk-send: settings from {panel_ini}\nwavedesk-send: opened {line.app} at 9600 baud\n"
    # Port from that file is named with it.
    run = run_native(["set", "1", "1000"], cwd=work, env=env)
    assert run.code == 1 and f"no access to COM999 (Port in {panel_ini}, the device /dev/ttyS998)" in run.err
    run = run_native(["-v", "--dry-run", "set", "1", "1000"], cwd=work, env=env)
    assert run.err == f"wavedesk-send: settings from {panel_ini}, the panel's (no wavedesk.ini here)\n"

    # WAVEDESK_DIR moves the panel's folder, as it moves run-panel's.
    bench = tmp_path / "bench-rig"
    bench.mkdir()
    write_ini(bench / "wavedesk.ini", settings_file("Cycle = 20"))
    run = run_native(["--dry-run", "set", "1", "1000"], cwd=work, env=sender_env(HOME=home, WAVEDESK_DIR=bench))
    assert f" word={word_of(1000, 20_000_000 / 20 / 2**32)} " in run.out, run.err
    assert run.err == f"wavedesk-send: settings from {bench}/wavedesk.ini\n"

    # A file here comes first, and is named only with --verbose.
    write_ini(work / "wavedesk.ini", settings_file("Cycle = 10"))
    run = run_native(["--dry-run", "set", "1", "1000"], cwd=work, env=env)
    assert (run.code, run.err) == (0, "") and " word=2147484 " in run.out
    run = run_native(["--verbose", "--dry-run", "set", "1", "1000"], cwd=work, env=env)
    assert run.err == "wavedesk-send: settings from wavedesk.ini\n"

    assert panel_ini.read_bytes() == data and panel_ini.stat().st_mtime_ns == OLD_MTIME_NS
    assert sorted(p.name for p in panel_ini.parent.iterdir()) == ["wavedesk.ini"]
    assert sorted(p.name for p in work.iterdir()) == ["wavedesk.ini"]
    assert len(gen.frames()) == 1


def test_something_unreadable_in_the_panels_place_is_said_not_passed_over(work, tmp_path):
    (tmp_path / "home" / "wavedesk" / "wavedesk.ini").mkdir(parents=True)
    run = run_native(["--dry-run", "set", "1", "1000"], cwd=work, env=sender_env(HOME=tmp_path / "home"))
    assert (run.code, run.out) == (1, "")
    place = tmp_path / "home" / "wavedesk" / "wavedesk.ini"
    assert run.err == f"wavedesk-send: cannot read the settings file {place}: Is a directory\n"


def test_run_panel_and_the_sender_agree_on_the_panels_folder(work, tmp_path):
    script = (REPO / "scripts" / "run-panel").read_text()
    choice = re.search(r'^\s*workdir="(\$\{WAVEDESK_DIR:-[^"]*\})"\s*$', script, re.M)
    assert choice, 'run-panel no longer chooses its folder as workdir="${WAVEDESK_DIR:-...}": make the sender follow it'
    for number, extra in enumerate([{}, {"WAVEDESK_DIR": tmp_path / "rig"}]):
        env = sender_env(HOME=tmp_path / f"home-{number}", **extra)
        folder = subprocess.run(["bash", "-c", f'printf %s "{choice.group(1)}"'], env=env, capture_output=True,
                                text=True, check=True).stdout
        Path(folder).mkdir(parents=True)
        write_ini(Path(folder) / "wavedesk.ini", settings_file("Cycle = 10"))
        run = run_native(["--dry-run", "set", "1", "1000"], cwd=work, env=env)
        assert run.err == f"wavedesk-send: settings from {folder}/wavedesk.ini\n", (extra, run.err)
        shutil.rmtree(folder)


def test_the_virtual_generator_reads_the_settings_where_the_sender_does(work, tmp_path):
    """One set of places for both: this folder's wavedesk.ini, else the
    panel's (~/wavedesk or $WAVEDESK_DIR); the generator says which with -v."""
    home = tmp_path / "home"
    (home / "wavedesk").mkdir(parents=True)
    write_ini(home / "wavedesk" / "wavedesk.ini", settings_file("AccumLen = 24"))
    for place in ("panel's", "here"):
        if place == "here":
            write_ini(work / "wavedesk.ini", settings_file("Cycle = 20"))
        env = sender_env(HOME=home)
        sender = run_native(["-v", "--dry-run", "set", "1", "1000"], cwd=work, env=env)
        read = re.match(r"wavedesk-send: settings from ([^,\n]+)", sender.err).group(1)
        gen = subprocess.run([str(vgen_exe()), "-v", "--replay", "/dev/null"], cwd=work, env=env,
                             capture_output=True, text=True, timeout=RUN_TIMEOUT)
        assert gen.stdout.startswith(f"settings ini={read} found=yes "), (place, gen.stdout, sender.err)


def test_with_no_settings_file_the_panels_defaults_are_said_to_be_used(open_work):
    env = sender_env(HOME=open_work / "home")   # no such folder
    run = run_native(["--dry-run", "set", "1", "1000"], cwd=open_work, env=env)
    assert (run.code, run.err) == (0, "")
    run = run_native(["-v", "--dry-run", "set", "1", "1000"], cwd=open_work, env=env)
    assert run.err == (f"wavedesk-send: no wavedesk.ini here nor at {open_work}/home/wavedesk/wavedesk.ini; "
                       "using the panel's defaults\n")
    run = run_native(["-v", "--dry-run", "set", "1", "1000"], cwd=open_work, env=sender_env())
    assert run.err == ("wavedesk-send: no wavedesk.ini here and no panel's place to look in; "
                       "using the panel's defaults\n")


# Every command that opens the port, with what it needs besides.
OPENING_COMMANDS = {
    "set": ["set", "1", "1000"],
    "sweep": ["sweep", "1", "1000", "2000", "500", "--dwell", "10"],
    "list": ["list", "1", "points.txt", "--dwell", "10"],
    "serve": ["serve", "--listen", "127.0.0.1:0"],
    "response": ["response", "--scope", "127.0.0.1:1", "--from", "100", "--to", "1k"],
}


@pytest.mark.parametrize("command", OPENING_COMMANDS.values(), ids=OPENING_COMMANDS.keys())
def test_a_port_nobody_named_is_never_opened(work, line, gen, tmp_path, command):
    """Neither --port, WAVEDESK_PORT nor a settings file names the port: the
    panel's default, COM1 (/dev/ttyS0 here), may be another device of this
    machine, so nothing is opened or sent, and the three ways are named."""
    (work / "points.txt").write_text("1000\n")
    home = tmp_path / "home"
    env = sender_env(HOME=home)
    panel_ini = home / "wavedesk" / "wavedesk.ini"
    run = run_native(command, cwd=work, env=env)
    assert (run.code, run.out) == (2, "")
    assert run.err == ("wavedesk-send: no port is named, so nothing is sent: give --port DEVICE, set WAVEDESK_PORT, "
                       f"or put a wavedesk.ini with a Port line, here or at {panel_ini}\n")
    # A file without a Port line names none either.
    write_ini(work / "wavedesk.ini", settings_file("Cycle = 10"))
    run = run_native(command, cwd=work, env=env)
    assert (run.code, run.out) == (2, "")
    assert run.err == ("wavedesk-send: no port is named, so nothing is sent: give --port DEVICE, set WAVEDESK_PORT, "
                       "or put a Port line in wavedesk.ini, which has none\n")
    # Each of the three ways names it (a file's Port is a Windows name: one of no device here).
    write_ini(work / "wavedesk.ini", settings_file("Port = COM999"))
    run = run_native(command, cwd=work, env=env)
    assert run.code == 1 and "no access to COM999 (Port in wavedesk.ini" in run.err, run.err
    (work / "wavedesk.ini").unlink()
    if command[0] not in FRAMES_OF:
        return   # serve and response with a port named: test_sender_serve, test_response_native
    for extra, env_of in ((["--port", line.app], {}), ([], {"WAVEDESK_PORT": line.app})):
        run = run_native([*extra, *command], cwd=work, env=sender_env(HOME=home, **env_of))
        assert run.code == 0, run.err
    # --dry-run opens nothing and needs no port.
    run = run_native(["--dry-run", *command], cwd=work, env=env)
    assert run.code == 0 and run.out and run.err == "", run.err
    time.sleep(0.2)
    assert len(gen.frames()) == 2 * FRAMES_OF[command[0]]


FRAMES_OF = {"set": 1, "sweep": 3, "list": 1}   # the frames one run sends


def test_wavedesk_port_names_the_device_once_and_port_wins_over_it(work, line, gen):
    # Port stays the Windows name the panel opens.
    write_ini(work / "wavedesk.ini", settings_file("Port = COM999"))
    run = run_native(["set", "1", "1000"], cwd=work, env=sender_env(WAVEDESK_PORT=line.app))
    assert run.code == 0, run.err
    assert run.err == f"wavedesk-send: opened {line.app} (WAVEDESK_PORT) at 9600 baud\n"
    wait_until(lambda: gen.frames(), 5, "the frame at the generator")
    run = run_native(["--port", work / "no-such-device", "set", "1", "2000"], cwd=work,
                     env=sender_env(WAVEDESK_PORT=line.app))
    assert run.code == 1 and f"no access to {work}/no-such-device: No such file or directory" in run.err
    # Set empty, it names nothing.
    run = run_native(["set", "1", "2000"], cwd=work, env=sender_env(WAVEDESK_PORT=""))
    assert run.code == 1 and "no access to COM999 (Port in wavedesk.ini, the device /dev/ttyS998)" in run.err
    time.sleep(0.2)
    assert [bytes_of(l) for l in stopped_lines(gen) if l.startswith("frame ")] == ["03 9C C4 20 00"]


def help_pages(run):
    """Each page of the sender's help, by command ("" the short one)."""
    return {page: run(help_command(page)[1:]) for page in HELP_PAGES}


def check_help_pages(pages, foreign_words):
    """The short page names each command and how to ask for its own page;
    each command's page is its own; none is wider than 80 columns or holds
    the other build's notes."""
    for page, text in pages.items():
        wide = [l for l in text.splitlines() if len(l) > 80]
        assert wide == [], f"{page or 'the short'} page: lines over 80 columns: {wide}"
        assert not [w for w in foreign_words if w in text], (page, text)
    commands = re.findall(r"^  ([a-z]+) ", pages[""].split("Commands:\n")[1], re.M)
    assert sorted(set(commands)) == sorted(p for p in HELP_PAGES if p), pages[""]
    assert "wavedesk-send COMMAND --help" in pages[""]
    for page in HELP_PAGES[1:]:
        assert pages[page].startswith(f"Usage: wavedesk-send [OPTIONS] {page} "), pages[page]


def options_the_sender_reads():
    """Every option name the sender's sources compare an argument with."""
    names = set()
    for source in (REPO / "tools" / "send").glob("*.cpp"):
        code = re.sub(r"//.*", "", source.read_text())
        names |= set(re.findall(r'"(--[a-z][a-z0-9-]*)"', code))
    return names


def test_help_is_a_short_page_and_one_for_each_command_naming_every_option(work):
    pages = help_pages(lambda args: run_native(args, cwd=work).out)
    check_help_pages(pages, ["cmd /d", "visa32.dll", "Windows Firewall"])
    assert "/bin/sh -c" in pages["sweep"] and "/bin/sh -c" in pages["list"]
    everything = "".join(pages.values())
    missing = sorted(o for o in options_the_sender_reads() if not re.search(rf"{o}(?![\w-])", everything))
    assert missing == [], f"options the sender takes that its help does not name: {missing}"
    # Asked for in any place of the command line.
    assert run_native(["sweep", "1", "--help"], cwd=work).out == pages["sweep"]
    assert run_native(["--help", "response"], cwd=work).out == pages["response"]


def test_version_is_the_one_the_build_has(work):
    for program, name in ((native_sender(), "wavedesk-send"), (vgen_exe(), "wavedesk-vgen")):
        done = subprocess.run([str(program), "--version"], cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=RUN_TIMEOUT)
        assert (done.returncode, done.stdout, done.stderr) == (0, f"{name} {VERSION}\n", "")
