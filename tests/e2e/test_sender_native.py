"""wavedesk-send built for Linux, run natively against the virtual generator
over a socat pty pair: the panel's own frames for the panel's own cases,
sweeps in count, order and time, Ctrl+C between whole frames, every bad
input refused with nothing on the line, and wavedesk.ini only ever read."""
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
from harness.sender import RUN_TIMEOUT, native_sender, panel_frame_cases, run_native
from harness.serial_line import PtyPair
from harness.settings_files import settings_file
from harness.util import wait_until
from harness.virtual_generator import VirtualGenerator, vgen_exe
from test_channel_actions import SESSIONS

OLD_MTIME_NS = 978_307_200 * 10**9   # 2001-01-01: a rewrite shows even with the same bytes
FRAME_LINE = re.compile(r"ch=(\d) freq=(-?\d+) word=(\d+) bytes=([0-9A-F ]+?) out=(\S+) Hz$")
# parseNumber reads a digit (after blanks, a sign, and "$" or "%"): see frequency_text.h
READS_DIGIT = re.compile(r"[ \t]*[+-]?(\$[0-9A-Fa-f]|%[01]|[0-9])")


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

    def frames(self):
        return [l for l in self.lines() if l.startswith("frame ")]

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
    return frame_line.split(" bytes=")[1].split(" freq=")[0].split(" out=")[0]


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
        if not READS_DIGIT.match(case.text):
            # The panel reads an empty field, and full-width digits (which the
            # field's text never turns into ASCII digits), as 0 Hz; the sender
            # wants a number.
            assert run.code == 2 and "is not a number" in run.err, case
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
    assert refused == ["empty_field_set_while_on_sends_0_Hz_and_shows_0-3", "pasted_text_is_read_leniently-5"]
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


def test_a_set_prints_what_the_generator_reports_and_leaves_the_line_as_the_panel_does(work, line, gen):
    unsettle_line(line.app_device())   # 38400 baud, two stop bits, RTS/CTS: all to be changed
    cooked_line(line.app_device())
    run = run_native(["--port", line.app, "set", "1", "1000"], cwd=work)
    assert (run.code, run.out) == (0, "ch=1 freq=1000 word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz\n")
    assert "using the panel's defaults" in run.err
    wait_until(lambda: gen.frames(), 5, "the frame at the generator")
    lines = gen.lines()
    assert "frame ch=1 word=2147484 bytes=03 9C C4 20 00 freq=1000.000164 Hz" in lines
    assert read_line_settings(line.app_device()) == LineSettings(9600, 8, "none", 1, rtscts=False)

    # Bytes 0A and 0D go out as they are.
    run = run_native(["--port", line.app, "set", "2", "398"], cwd=work)
    assert run.code == 0 and " bytes=05 AA 0A 0D 00 " in run.out
    wait_until(lambda: len(gen.frames()) == 2, 5, "the second frame at the generator")
    lines = stopped_lines(gen)
    assert bytes_of(gen.frames()[1]) == "05 AA 0A 0D 00"
    assert not [l for l in lines if l.startswith("partial")]
    assert not (work / "wavedesk.ini").exists(), "a missing wavedesk.ini was created"


# ---- sweeps ---------------------------------------------------------------------

SWEEPS = {
    "linear_up": (["sweep", "1", "1000", "2000", "100", "--dwell", "20"], list(range(1000, 2001, 100))),
    "linear_down_not_reaching_stop": (["sweep", "2", "5000", "1000", "-1500", "--dwell", "20"], [5000, 3500, 2000]),
    "log_3_per_decade": (["sweep", "1", "1", "1000", "--log", "3", "--dwell", "20"],
                         [1, 2, 5, 10, 22, 46, 100, 215, 464, 1000]),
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
        assert int(n) == k and FRAME_LINE.match(rest).group(2) == str(freq)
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


def test_json_gives_one_object_per_frame(work, line, gen):
    run = run_native(["--json", "--port", line.app, "sweep", "2", "100", "300", "100", "--dwell", "10"], cwd=work)
    assert run.code == 0, run.err
    objects = [json.loads(l) for l in run.lines]
    assert [(o["n"], o["ch"], o["freq"], o["sent"]) for o in objects] == [(0, 2, 100, True), (1, 2, 200, True),
                                                                         (2, 2, 300, True)]
    assert objects[0]["bytes"] == "05 DC 46 03 00" and objects[0]["word"] == 214748
    assert objects[0]["out_hz"] == pytest.approx(214748 * 2e6 / 2**32)
    wait_until(lambda: len(gen.frames()) == 3, 5, "three frames")


def test_ctrl_c_stops_a_sweep_after_a_whole_frame(work, line, gen):
    process = subprocess.Popen([str(native_sender()), "--port", str(line.app), "sweep", "1", "1000", "100000", "1",
                                "--dwell", "30"], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    try:
        wait_until(lambda: len(gen.frames()) >= 4, 10, "the sweep to be under way")
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=5)
    finally:
        if process.poll() is None:
            process.kill()
    assert process.returncode == 130
    printed = out.decode().splitlines()
    assert re.search(rf"stopped after {len(printed)} of 99001 frames", err.decode())
    time.sleep(0.2)
    lines = stopped_lines(gen)
    frames = [l for l in lines if l.startswith("frame ")]
    assert len(frames) == len(printed) and not [l for l in lines if l.startswith("partial")]
    assert bytes_of(frames[-1]) == FRAME_LINE.match(printed[-1].split(" ms ")[1]).group(4)


# ---- bad input: its message, a non-zero exit, nothing on the line --------------------

BAD = {
    "unknown_channel": (["set", "3", "1000"], 2, "unknown channel '3'"),
    "frequency_not_a_number": (["set", "1", "kHz"], 2, "FREQ 'kHz' is not a number"),
    "empty_frequency": (["set", "2", ""], 2, "FREQ '' is not a number"),
    "start_not_a_number": (["sweep", "1", "low", "2000", "100", "--dwell", "20"], 2, "START 'low' is not a number"),
    "step_0": (["sweep", "1", "1000", "2000", "0", "--dwell", "20"], 2, "STEP is 0"),
    "step_of_the_wrong_sign": (["sweep", "1", "2000", "1000", "100", "--dwell", "20"], 2,
                               "STEP 100 leads away from STOP"),
    "dwell_below_the_frame_time": (["sweep", "1", "1000", "2000", "100", "--dwell", "5"], 2,
                                   "--dwell 5 ms is shorter than one frame on the line at 9600 baud (5.208 ms)"),
    "dwell_below_the_frame_time_at_baud": (["--baud", "2400", "sweep", "1", "1000", "2000", "100", "--dwell", "20"],
                                           2, "at 2400 baud (20.833 ms)"),
    "missing_port": (["--port", "{work}/no-such-device", "set", "1", "1000"], 1, "no access to {work}/no-such-device"),
    "a_file_is_no_port": (["--port", "{work}/plain-file", "set", "1", "1000"], 1, "no access to {work}/plain-file"),
    "a_folder_is_no_port": (["--port", "{work}", "set", "1", "1000"], 1, "no access to {work}"),
    "settings_file_named_but_missing": (["--ini", "{work}/none.ini", "--port", "{app}", "set", "1", "1000"], 1,
                                        "cannot read the settings file {work}/none.ini"),
    "baud_rate_0_in_the_settings": (["--ini", "{work}/baud-0.ini", "--port", "{app}", "set", "1", "1000"], 1,
                                    "no access to {app}"),
    "negative_baud_rate_in_the_settings": (["--ini", "{work}/baud-negative.ini", "--port", "{app}", "set", "1",
                                            "1000"], 1, "no access to {app}"),
    "port_in_the_settings_empty": (["--ini", "{work}/empty-port.ini", "set", "1", "1000"], 1,
                                   "no access to  (Port in {work}/empty-port.ini)"),
}


@pytest.mark.parametrize("args, code, message", BAD.values(), ids=BAD.keys())
def test_bad_input_is_refused_with_its_message_and_nothing_is_sent(work, line, gen, args, code, message):
    (work / "plain-file").write_bytes(b"")
    write_ini(work / "empty-port.ini", settings_file("Port ="))
    write_ini(work / "baud-0.ini", settings_file("BaudRate = 0"))
    write_ini(work / "baud-negative.ini", settings_file("BaudRate = -9600"))
    fill = {"work": str(work), "app": str(line.app)}
    args = [a.format(**fill) for a in args]
    if "--port" not in args and "--ini" not in args:
        args = ["--port", str(line.app), *args]
    run = run_native(args, cwd=work)
    assert run.code == code
    assert run.out == ""
    assert message.format(**fill) in run.err
    time.sleep(0.1)
    assert gen.received_nothing(), gen.lines()
    assert gen.stop() == 0 and gen.received_nothing(), gen.lines()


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
    assert run.out.startswith("ch=1 freq=1000 word=8389 bytes=03 C5 20 00 00 ")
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
    assert run.code == 1 and f"no access to {line.app}" in run.err and run.out == ""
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
