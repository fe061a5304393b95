"""scripts/run-panel ended from its terminal: Ctrl+C (SIGINT to the whole
foreground process group), the terminal closed (SIGHUP to it) and SIGTERM
(kill, to the script alone) close the panel as its close button does: the
run's changes are written, the script ends with the panel's exit code 0, and
the virtual generator, the display and the Wine processes are gone; also
with every processor kept busy beside it. A device the panel cannot use is
refused before anything starts, and the panel's error box is printed in the
terminal, with exit code 1."""
import fcntl
import os
import shutil
import signal
import subprocess
import tempfile
from pathlib import Path

import pytest

from conftest import REPO, panel_exe
from harness import win32_helpers
from harness.controls import Control
from harness.panel_texts import CANNOT_CREATE_SETTINGS, ERROR_TITLE, NO_ACCESS_TO
from harness.display import Input, VirtualScreen
from harness.inspector import Inspector
from harness.processes import command_line, processes
from harness.run_panel_script import START_TIMEOUT, PanelScript
from harness.sender import run_native
from harness.util import wait_until

BENCH = b"; bench\r\nCurFreq1 = 1500\r\n"
# Channel 1 switched on (CurFreq1 and Form1 written), then waveform 3 chosen.
AFTER_RUN = b"; bench\r\nCurFreq1 = 1500\r\nForm1 = 3\r\n"
FRAME_1500 = "frame ch=1 word=3221225 bytes=03 E9 26 31 00"   # what the generator prints

# signal, to whom, on a display of the script's own (virtual desktop) or of the test's
CASES = {
    "ctrl_c": (signal.SIGINT, "terminal", "script's display"),
    "terminal_closed": (signal.SIGHUP, "terminal", "test's display"),
    "kill": (signal.SIGTERM, "script", "script's display"),
}


@pytest.fixture(scope="module")
def scripts_root():
    root = Path(tempfile.mkdtemp(prefix="wavedesk-run-panel-", dir=os.environ.get("WAVEDESK_E2E_TMP")))
    screen = VirtualScreen(root / "xvfb.log").start()
    helpers = win32_helpers.locate([panel_exe().parent], REPO / "build" / "e2e" / "helpers")
    yield root, screen, helpers
    screen.stop()
    if os.environ.get("WAVEDESK_E2E_KEEP") != "1":
        shutil.rmtree(root, ignore_errors=True)


def script_processes(script):
    """Pids of what the script started outside Wine: the generator (its pty
    is in the script's state folder) and the display."""
    return [pid for pid in processes() if str(script.state).encode() in (command_line(pid) or b"")]


def display_answers(display):
    return subprocess.run(["xdpyinfo", "-display", display], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=10).returncode == 0


def run_and_signal(root, screen, helpers, signum, to, display, name):
    """Starts the script, changes a channel and a waveform, sends the signal
    and checks the run ended as after the close button."""
    script = PanelScript(root, display=screen.display if display == "test's display" else None)
    workdir = root / f"work-{name}"
    workdir.mkdir()
    (workdir / "wavedesk.ini").write_bytes(BENCH)
    try:
        script.start(workdir)
        # The generator reports the speed the panel sets: the panel runs, on
        # its desktop (the inspector must not be the one that makes it).
        script.wait_output(r"panel: settings in.*\n(.*\n)*line speed=9600", START_TIMEOUT)
        inspector = Inspector(script, helpers["wavedesk-inspect"], root / f"inspector-{name}")
        window = wait_until(lambda: inspector.wait_window("DDS", 2), 30, "the panel's window")
        panel_display = script.panel_display
        user = Input(panel_display)
        user.click(*window.control(Control.OnButton1).centre)
        script.wait_output(FRAME_1500, 10)
        user.click(*window.control(Control.Form1Button3).centre)
        user.park_mouse()
        wait_until(lambda: (w := inspector.wait_idle(window.hwnd, 2)) and w.control(Control.Form1Button3).down,
                   10, "waveform 3 down")
        assert (workdir / "wavedesk.ini").read_bytes() == BENCH, "written before the end"

        if to == "terminal":
            script.signal_terminal(signum)
        else:
            script.signal_script(signum)
        assert script.wait(60) == 0
        assert (workdir / "wavedesk.ini").read_bytes() == AFTER_RUN
        assert "panel ended (exit code 0)" in script.output()
        assert script.wine_processes() == []
        assert script_processes(script) == []
        if display == "script's display":
            assert not display_answers(panel_display), "the script's X display is still there"
    finally:
        script.stop()


@pytest.mark.parametrize("signum, to, display", CASES.values(), ids=CASES.keys())
def test_a_signal_closes_the_panel_as_its_close_button_does(scripts_root, signum, to, display):
    root, screen, helpers = scripts_root
    run_and_signal(root, screen, helpers, signum, to, display, signum.name)


HOG = "while True: pass"


@pytest.fixture
def cpu_hogs():
    """One busy loop more than there are processors, for as long as the test
    runs."""
    hogs = [subprocess.Popen(["/usr/bin/python3", "-c", HOG], stdin=subprocess.DEVNULL)
            for _ in range((os.cpu_count() or 1) + 1)]
    yield len(hogs)
    for hog in hogs:
        hog.kill()
        hog.wait(10)


@pytest.mark.parametrize("case", ["ctrl_c", "kill"])
def test_a_signal_closes_the_panel_with_every_processor_busy(scripts_root, cpu_hogs, case):
    root, screen, helpers = scripts_root
    signum, to, display = CASES[case]
    # As in a test run started in the background of a script: this process
    # ignores SIGINT, and the script must get it at its default all the same.
    before = signal.signal(signal.SIGINT, signal.SIG_IGN)
    try:
        run_and_signal(root, screen, helpers, signum, to, display, f"busy-{case}")
    finally:
        signal.signal(signal.SIGINT, before)


def test_started_in_the_background_it_says_ctrl_c_cannot_reach_it(scripts_root):
    """A job a shell without job control starts with & ignores SIGINT, and no
    script can catch it again: the script says so, and SIGTERM still closes
    the panel as its close button does."""
    root, screen, helpers = scripts_root
    script = PanelScript(root)
    workdir = root / "work-background"
    workdir.mkdir()
    try:
        script.start(workdir, in_background=True)
        script.wait_output(r"Ctrl\+C is ignored here \(started in the background of a script\): stop with kill "
                           + str(script.process.pid), 10)
        script.wait_output(r"panel: settings in.*\n(.*\n)*line speed=9600", START_TIMEOUT)
        Inspector(script, helpers["wavedesk-inspect"], root / "inspector-background").wait_window("DDS", 30)
        script.signal_terminal(signal.SIGINT)   # ignored
        script.signal_script(signal.SIGTERM)
        assert script.wait(60) == 0
        assert "panel ended (exit code 0)" in script.output()
        assert (workdir / "wavedesk.ini").read_bytes().startswith(b"Port = COM1\r\n"), "written at the close"
        assert script.wine_processes() == []
    finally:
        script.stop()


def pty_locked_by(holder_code):
    """A pty whose terminal end a helper process holds with the given lock
    code run on it; returns (the helper, the pty's path)."""
    master, slave = os.openpty()
    path = os.ttyname(slave)
    code = f"import fcntl, os, sys, time\nfd = os.open({path!r}, os.O_RDWR | os.O_NOCTTY)\n{holder_code}\n" \
           "print('held', flush=True)\ntime.sleep(120)"
    holder = subprocess.Popen(["/usr/bin/python3", "-c", code], stdout=subprocess.PIPE, text=True)
    assert holder.stdout.readline().strip() == "held"
    os.close(slave)
    return holder, master, path


# what is given as --port, and the one line the script prints: the sender's own
DEVICE_CASES = {
    "missing": (lambda tmp: tmp / "ttyUSB9",
                "no access to {p}: No such file or directory (is the adapter plugged in? ls -l /dev/serial/by-id/)"),
    "a_folder": (lambda tmp: tmp, "no access to {p}: Is a directory: a folder, not a serial port"),
    "a_plain_file": (lambda tmp: (tmp / "plain").write_text("x") and tmp / "plain",
                     "no access to {p}: Inappropriate ioctl for device: not a serial port"),
    "no_terminal": (lambda tmp: Path("/dev/null"), "no access to {p}: Inappropriate ioctl for device: not a serial port"),
}


@pytest.mark.parametrize("case", list(DEVICE_CASES) + ["held_by_a_sender"])
def test_a_device_the_panel_cannot_use_is_refused_before_anything_starts(tmp_path, case):
    holder = master = None
    if case == "held_by_a_sender":
        # wavedesk-send's claim on a port: an advisory lock on the device.
        holder, master, device = pty_locked_by("fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)")
        expected = (f"no access to {device}: Device or resource busy: another program holds the port "
                    f"(process {holder.pid}, python3)")
    else:
        make, line = DEVICE_CASES[case]
        device = make(tmp_path)
        expected = line.format(p=device)
    script = PanelScript(tmp_path / "run")
    try:
        script.start(tmp_path, ["--port", device])
        assert script.wait(20) == 1
        assert script.output() == expected + "\n"
        assert not script.prefix.exists(), "a Wine prefix was made for a run that cannot start"
        assert script_processes(script) == []
        # The sender says the same of the same device, in one message.
        sender = run_native(["--port", device, "set", "1", "1000"], cwd=tmp_path)
        assert (sender.code, sender.err) == (1, f"wavedesk-send: {expected}\n")
    finally:
        script.stop()
        if holder is not None:
            holder.kill()
            holder.wait(10)
            os.close(master)


def test_a_terminal_nobody_holds_passes_the_check(tmp_path):
    """A pty that another process has open without a lock (as wavedesk-vgen
    keeps the panel's side of its pty) is a device the panel may use: the
    check lets it through (here to a working folder that cannot be made)."""
    holder, master, device = pty_locked_by("pass")
    script = PanelScript(tmp_path / "run")
    (tmp_path / "plain").write_text("x")
    try:
        script.start(tmp_path / "plain" / "work", ["--port", device])
        assert script.wait(120) == 1
        assert "cannot create directory" in script.output() and device not in script.output(), script.output()
    finally:
        script.stop()
        holder.kill()
        holder.wait(10)
        os.close(master)


# the settings, what the box says, on whose display
BOX_CASES = {
    "port_of_nothing": (b"Port = COM2\r\n", NO_ACCESS_TO + "COM2", "script's display"),
    "settings_file_a_folder": (None, CANNOT_CREATE_SETTINGS, "test's display"),
}


@pytest.mark.parametrize("settings, box_text, display", BOX_CASES.values(), ids=BOX_CASES.keys())
def test_the_panel_s_error_box_is_printed_and_the_script_ends_with_1(scripts_root, settings, box_text, display):
    root, screen, helpers = scripts_root
    script = PanelScript(root, display=screen.display if display == "test's display" else None)
    workdir = root / f"work-box-{len(list(root.glob('work-box-*')))}"
    workdir.mkdir()
    if settings is None:
        (workdir / "wavedesk.ini").mkdir()
    else:
        (workdir / "wavedesk.ini").write_bytes(settings)
    try:
        script.start(workdir)
        script.wait_output(f"the panel showed an error box: {box_text}\n", START_TIMEOUT)
        if display == "test's display":
            # There the user sees the box and presses OK.
            inspector = Inspector(script, helpers["wavedesk-inspect"], workdir.parent / f"{workdir.name}-inspector")
            assert inspector.press_ok(ERROR_TITLE)
        assert script.wait(60) == 1
        assert "panel ended after its error box (exit code 1)\n" in script.output()
        assert script.wine_processes() == []
        assert script_processes(script) == []
    finally:
        script.stop()
