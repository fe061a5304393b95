"""scripts/run-panel ended from its terminal: Ctrl+C (SIGINT to the whole
foreground process group), the terminal closed (SIGHUP to it) and SIGTERM
(kill, to the script alone) close the panel as its close button does: the
run's changes are written, the script ends with the panel's exit code 0, and
the virtual generator, the display and the Wine processes are gone."""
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
from harness.display import Input, VirtualScreen
from harness.inspector import Inspector
from harness.processes import command_line, processes
from harness.run_panel_script import START_TIMEOUT, PanelScript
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


@pytest.mark.parametrize("signum, to, display", CASES.values(), ids=CASES.keys())
def test_a_signal_closes_the_panel_as_its_close_button_does(scripts_root, signum, to, display):
    root, screen, helpers = scripts_root
    script = PanelScript(root, display=screen.display if display == "test's display" else None)
    workdir = root / f"work-{signum.name}"
    workdir.mkdir()
    (workdir / "wavedesk.ini").write_bytes(BENCH)
    try:
        script.start(workdir)
        # The generator reports the speed the panel sets: the panel runs, on
        # its desktop (the inspector must not be the one that makes it).
        script.wait_output(r"panel: settings in.*\n(.*\n)*line speed=9600", START_TIMEOUT)
        inspector = Inspector(script, helpers["wavedesk-inspect"], root / f"inspector-{signum.name}")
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
