"""wavedesk-vgen, the virtual generator: where its build is, and a run of it
on a pty of its own."""
import os
import subprocess
from pathlib import Path

from .util import HarnessError, StartedProgram, tail, wait_until

REPO = Path(__file__).resolve().parents[3]


def vgen_exe():
    return Path(os.environ.get("WAVEDESK_VGEN", REPO / "build" / "host" / "wavedesk-vgen"))


class VirtualGenerator(StartedProgram):
    """wavedesk-vgen on a pty of its own: `--pty link -v --ini ini --out out`
    and `extra` options."""
    what = "wavedesk-vgen"

    def __init__(self, exe: Path, link: Path, ini: Path, out: Path, log: Path, extra=()):
        self.exe, self.link, self.ini, self.out, self.log, self.extra = exe, link, ini, out, log, list(extra)
        self.process = None

    def start(self, timeout=10):
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                [str(self.exe), "--pty", str(self.link), "-v", "--ini", str(self.ini), "--out", str(self.out),
                 *self.extra],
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

    def frames(self):
        return [l for l in self.lines() if l.startswith("frame ")]
