"""wavedesk-vgen, the virtual generator: where its build is, and a run of it
on a pty of its own."""
import os
import signal
import subprocess
from pathlib import Path

from .util import HarnessError, tail, wait_until

REPO = Path(__file__).resolve().parents[3]


def vgen_exe():
    return Path(os.environ.get("WAVEDESK_VGEN", REPO / "build" / "host" / "wavedesk-vgen"))


class VirtualGenerator:
    """wavedesk-vgen on a pty of its own: `--pty link -v --ini ini --out out`."""

    def __init__(self, exe: Path, link: Path, ini: Path, out: Path, log: Path):
        self.exe, self.link, self.ini, self.out, self.log = exe, link, ini, out, log
        self.process = None

    def start(self, timeout=10):
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                [str(self.exe), "--pty", str(self.link), "-v", "--ini", str(self.ini), "--out", str(self.out)],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        wait_until(lambda: self.process.poll() is not None or any(
            line.startswith("listening on") for line in self.lines()), timeout, "the virtual generator to listen")
        if self.process.poll() is not None:
            raise HarnessError(f"wavedesk-vgen ended at start with code {self.process.returncode}:\n"
                               f"{tail(self.log)}")
        return self

    def lines(self):
        try:
            return self.out.read_text().splitlines()
        except FileNotFoundError:
            return []

    def stop(self, timeout=5):
        """Ends it with SIGTERM and returns its exit code."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(5)
            raise HarnessError(f"wavedesk-vgen did not end on SIGTERM within {timeout} s") from None

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait(5)
