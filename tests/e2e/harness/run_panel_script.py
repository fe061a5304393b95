"""scripts/run-panel run as a user runs it, in a folder of the test's own:
its own Wine prefix (WAVEDESK_WINEPREFIX), its own state folder
(XDG_RUNTIME_DIR, where the generator's pty lives), the settings in a
folder given with --dir, and either no X display (the script starts one
and a virtual desktop) or an X display of the test's. The script's output
is kept in a log; signals reach it as from a terminal."""
import json
import os
import re
import signal
import subprocess
from pathlib import Path

from .processes import processes_of_prefix
from .util import HarnessError, tail, wait_until

REPO = Path(__file__).resolve().parents[3]
SCRIPT = REPO / "scripts" / "run-panel"

START_TIMEOUT = 180   # a new prefix takes its wineboot first
DESKTOP = "/desktop=wavedesk,1024x768"   # the script's virtual desktop


class PanelScript:
    def __init__(self, root: Path, display=None):
        self.root = root
        self.prefix = root / "prefix"
        self.state = root / "state"
        self.display = display   # None: the script makes its own
        self.process = None
        self.log_path = None
        self._runs = 0
        self.state.mkdir(parents=True, exist_ok=True)

    def _environment(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("WINE") and k != "DISPLAY"}
        env.update(WAVEDESK_WINEPREFIX=str(self.prefix), XDG_RUNTIME_DIR=str(self.state), HOME=str(self.root))
        if self.display:
            env["DISPLAY"] = self.display
        return env

    def start(self, workdir: Path, args=(), *, in_background=False):
        """Starts the script with --dir workdir and ARGS, as the leader of a
        process group of its own: a terminal's foreground job, whose SIGINT
        is at its default whatever this process inherited (a test run started
        in the background of a script ignores it). in_background: as a shell
        without job control starts a job with &, SIGINT ignored."""
        self._runs += 1
        self.log_path = self.root / f"run-panel-{self._runs}.log"
        signals = "--ignore-signal=INT" if in_background else "--default-signal=INT"
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(["env", signals, str(SCRIPT), "--dir", str(workdir), *map(str, args)],
                                            env=self._environment(), stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=log, start_new_session=True)
        return self

    def output(self):
        return self.log_path.read_text(errors="replace")

    def wait_output(self, pattern, timeout):
        """The first match of the regular expression in the script's output."""
        def found():
            if self.process.poll() is not None:
                raise HarnessError(f"run-panel ended with code {self.process.returncode}:\n{tail(self.log_path)}")
            return re.search(pattern, self.output())
        try:
            return wait_until(found, timeout, f"{pattern!r} in run-panel's output")
        except HarnessError as error:
            raise HarnessError(f"{error}\n{tail(self.log_path)}") from None

    @property
    def panel_display(self):
        """The X display the panel is on."""
        if self.display:
            return self.display
        return self.wait_output(r"virtual display (:\d+)", 10).group(1)

    def signal_terminal(self, signum):
        """A signal as a terminal gives it: to the whole foreground process group."""
        os.killpg(self.process.pid, signum)

    def signal_script(self, signum):
        """A signal to the script's process alone, as `kill PID` gives it."""
        os.kill(self.process.pid, signum)

    def wait(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"run-panel did not end within {timeout} s:\n{tail(self.log_path)}") from None

    def wine_processes(self):
        return processes_of_prefix(self.prefix)

    def stop(self):
        """Ends whatever is left: the script's group, then the prefix's processes."""
        if self.process is not None and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(5)
        for pid in self.wine_processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    # ---- a session for the inspector, on the panel's desktop ----------------

    def _wine_env(self, extra_env):
        env = {k: v for k, v in os.environ.items() if not k.startswith("WINE")}
        env.update(WINEPREFIX=str(self.prefix), WINEARCH="win32", WINEDEBUG="-all", DISPLAY=self.panel_display)
        env.update(extra_env or {})
        return env

    def run(self, program, args=(), *, cwd, out_path, timeout=30, extra_env=None):
        """Runs a Win32 program where the panel is; returns (exit code, stdout
        text). On the script's virtual desktop a program runs only as the
        desktop's child, which keeps no standard output: there cmd writes it
        to a file, and the file is awaited."""
        out_path = Path(out_path)
        out_path.unlink(missing_ok=True)
        if self.display:
            with open(out_path, "wb") as out:
                code = subprocess.run(["wine", str(program), *map(str, args)], env=self._wine_env(extra_env),
                                      cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                                      timeout=timeout).returncode
            return code, out_path.read_text(errors="replace")
        command = " ".join([_windows_path(program), *map(str, args)]) + " > " + _windows_path(out_path)
        subprocess.run(["wine", "explorer", DESKTOP, "cmd", "/c", command], env=self._wine_env(extra_env), cwd=cwd,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=timeout)

        def complete():
            try:
                return json.loads(out_path.read_text()) is not None and out_path.read_text()
            except (OSError, ValueError):
                return None
        return 0, wait_until(complete, timeout, f"the output of {Path(program).name} {list(args)}")


def _windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")
