"""Another program that keeps a file open: wavedesk-holdfile.exe."""
import itertools
from pathlib import Path

from .util import HarnessError, ended, kill_process, tail, wait_until
from .wine_session import windows_path

_numbers = itertools.count()


class FileHolder:
    """Holds `path` open with `access` ("r", "w", "rw") and `share`
    ("none", "r", "w", "rw") from start() until release()."""

    def __init__(self, session, exe: Path, path: Path, access, share, scratch: Path):
        number = next(_numbers)
        self.session, self.exe, self.path = session, exe, Path(path)
        self.access, self.share = access, share
        self.ready_file = scratch / f"hold-{number}.ready"
        self.release_file = scratch / f"hold-{number}.release"
        self.log_path = scratch / f"hold-{number}.log"
        self.process = None

    def start(self, timeout=15):
        """Opens the file; returns None once it is held, or the Win32 error code
        when the open failed."""
        self.process = self.session.spawn(
            self.exe, [windows_path(self.path), self.access, self.share,
                       windows_path(self.ready_file), windows_path(self.release_file)],
            cwd=self.path.parent, log_path=self.log_path)
        wait_until(lambda: self.ready_file.exists() or self.process.poll() is not None, timeout,
                   f"the file holder to open {self.path}")
        if not self.ready_file.exists():
            raise HarnessError(f"the file holder ended with code {self.process.returncode}:\n{tail(self.log_path)}")
        report = self.ready_file.read_text().split()
        if report[0] == "ready":
            return None
        self.process.wait(10)
        return int(report[1])

    def release(self, timeout=10):
        """Closes the file and waits for the holder to end."""
        if self.process is None or self.process.poll() is not None:
            return
        self.release_file.touch()
        ended(self.process, timeout, "the file holder did not end on release", self.log_path)

    def kill(self):
        kill_process(self.process)

    def __enter__(self):
        error = self.start()
        if error is not None:
            raise HarnessError(f"the file holder could not open {self.path} ({self.access}/{self.share}): "
                               f"Win32 error {error}")
        return self

    def __exit__(self, *exc):
        try:
            self.release()
        finally:
            self.kill()
