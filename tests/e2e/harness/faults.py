"""Faults from outside the panel: ending its process the hard way, and
snapshots of places that a run must leave as they were."""
import os
import signal
from pathlib import Path

from .processes import command_line
from .util import HarnessError, wait_until


def kill_unix_process(panel, run):
    """SIGKILL to the Unix process that runs wavedesk.exe (`wine` execs into it)."""
    pid = run.process.pid
    command = command_line(pid)
    if command is None:
        raise HarnessError(f"the panel's process {pid} is gone before it could be killed")
    if panel.exe.name.encode() not in command:
        raise HarnessError(f"process {pid} runs {command!r}, not {panel.exe.name}")
    os.kill(pid, signal.SIGKILL)


def taskkill(panel, run):
    """`taskkill /F /PID` of the panel's Windows process: TerminateProcess."""
    if run.window is None:
        raise HarnessError("taskkill before the main window was seen")
    out_path = panel.scratch / f"taskkill-{run.window.pid}.txt"
    code, output = panel.session.run("taskkill", ["/F", "/PID", run.window.pid], cwd=panel.scratch,
                                     out_path=out_path)
    if code != 0:
        raise HarnessError(f"taskkill failed with code {code}: {output!r}")


def wait_killed(run, timeout=10):
    """Waits for the killed panel's process to be gone."""
    wait_until(lambda: not run.alive(), timeout, "the killed panel's process to end")


def tree_state(root: Path):
    """Everything under root (root itself included, as "."): {relative path:
    (kind, bytes of a file, modification time in ns)}, to compare before and
    after a run."""
    state = {}
    root = Path(root)
    if not root.exists() and not root.is_symlink():
        return state
    paths = [root, *sorted(root.rglob("*"))] if root.is_dir() else [root]
    for path in paths:
        info = path.lstat()
        kind = "dir" if path.is_dir() else "file"
        content = path.read_bytes() if kind == "file" else None
        state[str(path.relative_to(root)) if path != root else "."] = (kind, content, info.st_mtime_ns)
    return state


def entry_names(folder: Path):
    """The names directly inside a folder."""
    return sorted(os.listdir(folder))
