"""One test's view of the panel: a fresh working directory with an optional
settings file, runs of wavedesk.exe in it, and other programs beside it."""
import itertools
import os
import re
import subprocess
import time
from pathlib import Path

from .file_holder import FileHolder
from .inspector import IDOK
from .panel_texts import ERROR_TITLE, MAIN_TITLE_PART, SETTINGS_FILE
from .util import HarnessError, kill_process, tail
from .wine_session import windows_path

START_TIMEOUT = 20   # from `wine wavedesk.exe` to its main window or error box
EXIT_TIMEOUT = 10    # from closing the window (or the box) to the end of the process
POLL_SLICE = 0.5     # one wait of the inspector, between checks that the panel still runs
SETTLE_TIMEOUT = 5   # from a key press or click to what it shows

# A settings file gets this modification time when a test writes it, so that
# a rewrite shows even when it leaves the same bytes.
OLD_MTIME_NS = 978_307_200 * 10**9   # 2001-01-01


class PanelRun:
    """One process of wavedesk.exe."""

    def __init__(self, panel, process, log_path):
        self.panel = panel
        self.process = process
        self.log_path = log_path
        self.window = None   # the main window once wait_window has seen it

    @property
    def _inspector(self):
        return self.panel.inspector

    def alive(self):
        return self.process.poll() is None

    def wait(self, timeout=EXIT_TIMEOUT):
        """The exit code, once the process has ended."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"the panel did not end within {timeout} s; windows on the desktop: "
                               f"{self.panel.window_titles()}\n{tail(self.log_path)}") from None

    def kill(self):
        kill_process(self.process)

    def _ended(self, waiting_for):
        return HarnessError(f"the panel ended with code {self.process.returncode} before {waiting_for}\n"
                            f"{tail(self.log_path)}")

    def wait_window(self, timeout=START_TIMEOUT, exclude=()):
        """The main window once it is shown and the panel waits for input
        (start-up is complete). `exclude`: hwnds of other copies' windows."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.alive():
                raise self._ended("its main window appeared")
            window = self._find_window(exclude)
            if window:
                self.window = window
                return window
            box = self._inspector.msgbox(ERROR_TITLE)
            if box:
                raise HarnessError(f"an error box is shown instead of the main window: {box.text!r}")
        raise HarnessError(f"no main window within {timeout} s; windows on the desktop: "
                           f"{self.panel.window_titles()}")

    def _find_window(self, exclude):
        if not exclude:
            return self._inspector.wait_window(MAIN_TITLE_PART, POLL_SLICE)
        new = [w for w in self._inspector.windows(MAIN_TITLE_PART) if w.visible and w.hwnd not in exclude]
        if not new:
            time.sleep(0.05)
            return None
        return self._inspector.wait_idle(new[0].hwnd, START_TIMEOUT)

    def refresh(self):
        """The main window as it is now."""
        if self.window is None:
            raise HarnessError("refresh() before wait_window()")
        window = self._inspector.wait_idle(self.window.hwnd, POLL_SLICE * 4)
        if window is None:
            raise HarnessError("the main window is gone or does not answer")
        self.window = window
        return window

    def click(self, control_id):
        """Clicks a control of the main window with the mouse and waits until
        the panel has handled the click."""
        window = self.window or self.wait_window()
        self.panel.input.click(*window.control(control_id).centre)
        self.panel.input.park_mouse()
        return self.refresh()

    def wait_error_box(self, timeout=START_TIMEOUT):
        """The panel's error box (titled "Ошибка!") once it is shown."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.alive():
                raise self._ended("its error box appeared")
            box = self._inspector.wait_msgbox(ERROR_TITLE, POLL_SLICE)
            if box:
                return box
            window = self._inspector.window(MAIN_TITLE_PART)
            if window:
                raise HarnessError(f"the main window {window.title!r} is shown instead of an error box")
        raise HarnessError(f"no error box within {timeout} s; windows on the desktop: "
                           f"{self.panel.window_titles()}")

    def close(self, how="wm_close"):
        """Closes the main window the way a test names:
        "wm_close"      posts WM_CLOSE to it;
        "close_button"  clicks the close button of its title bar;
        "alt_f4"        clicks its title bar and presses Alt+F4."""
        user = self.panel.input
        if how == "wm_close":
            found = (self._inspector.close_hwnd(self.window.hwnd) if self.window is not None
                     else self._inspector.close(MAIN_TITLE_PART))
            if not found:
                raise HarnessError("there is no main window to close")
            return
        window = self.window or self.wait_window()
        if how == "close_button":
            if window.close_button is None:
                raise AssertionError("the main window's title bar has no close button")
            user.click(*window.close_button)
        elif how == "alt_f4":
            user.click(*window.title_bar_point)
            user.key("alt+F4")
        else:
            raise ValueError(f"unknown way to close: {how}")
        user.park_mouse()

    def dismiss(self, box, how="press_ok"):
        """Closes a message box of the panel:
        "press_ok"  reports a click on OK to it;
        "click"     clicks its OK button with the mouse;
        "enter"     presses Enter (OK has the focus)."""
        user = self.panel.input
        if how == "press_ok":
            if not self._inspector.press_ok(box.title):
                raise HarnessError(f"the message box {box.title!r} is gone")
        elif how == "click":
            user.click(*box.button(IDOK).centre)
            user.park_mouse()
        elif how == "enter":
            user.key("Return")
        else:
            raise ValueError(f"unknown way to dismiss a box: {how}")


class Panel:
    """A test's working directory and what it runs there."""

    def __init__(self, session, workdir: Path, scratch: Path, inspector):
        self.session = session
        self.exe = session.exe
        self.helpers = session.helpers
        self.workdir = workdir
        self.scratch = scratch
        self.inspector = inspector
        self.input = session.input
        self.ports = session.ports
        self._runs = []
        self._holders = []
        self._numbers = itertools.count()
        workdir.mkdir(parents=True)
        scratch.mkdir(parents=True, exist_ok=True)

    @property
    def settings_path(self):
        return self.workdir / SETTINGS_FILE

    def write_settings(self, data: bytes):
        """Puts a settings file with these bytes (and an old date) in place."""
        self.settings_path.write_bytes(data)
        os.utime(self.settings_path, ns=(OLD_MTIME_NS, OLD_MTIME_NS))

    def settings_bytes(self):
        """The settings file's bytes, or None when there is no such file."""
        try:
            return self.settings_path.read_bytes()
        except FileNotFoundError:
            return None

    def settings_written_since_setup(self):
        """The settings file's modification time is no longer the one write_settings gave it."""
        return self.settings_path.stat().st_mtime_ns != OLD_MTIME_NS

    def run_panel(self, extra_env=None, exe=None, cwd=None):
        """Starts `wine wavedesk.exe` with the working directory as current
        directory; extra_env: variables on top of the session's (e.g. LANG);
        exe, cwd: another copy of the program, another current directory."""
        log_path = self.scratch / f"panel-{next(self._numbers)}.log"
        process = self.session.spawn(exe or self.exe, cwd=cwd or self.workdir, log_path=log_path,
                                     extra_env=extra_env)
        run = PanelRun(self, process, log_path)
        self._runs.append(run)
        return run

    def hold(self, path, access, share):
        """Another program that holds `path` open (use as a context manager,
        or start()/release())."""
        holder = FileHolder(self.session, self.helpers["wavedesk-holdfile"], path, access, share, self.scratch)
        self._holders.append(holder)
        return holder

    def save_as_editor(self, how, data: bytes):
        """A Windows editor saves `data` as the settings file, "in-place" or
        by "replace" (a new file moved over the old); None when it saved, else
        the Win32 error code of the step that failed."""
        number = next(self._numbers)
        content = self.scratch / f"edit-{number}.bin"
        content.write_bytes(data)
        code, out = self.session.run(self.helpers["wavedesk-savefile"],
                                     [windows_path(self.settings_path), how, windows_path(content)],
                                     cwd=self.scratch, out_path=self.scratch / f"save-{number}.out")
        if code == 0:
            return None
        error = re.match(r"error (\d+)", out)
        if error is None:
            raise HarnessError(f"the editor helper ended with code {code}: {out!r}")
        return int(error.group(1))

    def window_titles(self):
        return [w.title for w in self.inspector.list() if w.visible]

    def cleanup(self):
        """Ends every program the test started and left running."""
        for run in self._runs:
            run.kill()
        for holder in self._holders:
            holder.kill()


def settle(run, condition, timeout=SETTLE_TIMEOUT):
    """The main window as soon as condition(window) holds, or as it is when
    time is up (input reaches the panel through X a little later than xdotool
    returns)."""
    deadline = time.monotonic() + timeout
    while True:
        window = run.refresh()
        if condition(window) or time.monotonic() >= deadline:
            return window
        time.sleep(0.02)
