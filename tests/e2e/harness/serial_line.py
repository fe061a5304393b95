"""The serial line between the panel and the generator: a socat pty pair whose
APP end is the panel's COM1 and whose GEN end the tests read, and the map of
COM port names to Unix paths."""
import os
import subprocess
import termios
from pathlib import Path

from .line_reader import LineReader
from .util import HarnessError, stop_process, tail, wait_until

# Every COM port Wine can give a device. Its port map takes COM1 to COM255 (a
# number must be below 256, the size of its port table): each points at a path
# of ours. COM256, the table's last slot, would get the first serial device
# Wine finds on the machine (/dev/ttyS0, say) once the 255 below are taken: a
# folder in its place among the prefix's device links keeps Wine from making
# that link (it cannot replace a folder), and a folder opens as no port. A COM
# name of any other spelling or number is no device under Wine.
PORT_NAMES = [f"COM{n}" for n in range(1, 256)]
BLOCKED_PORT_NAMES = ["COM256"]


def block_ports(prefix: Path):
    """Puts a folder in place of each blocked port's device link; call it
    before the wineserver that reads the port map starts."""
    for name in BLOCKED_PORT_NAMES:
        link = prefix / "dosdevices" / name.lower()
        if link.is_symlink() or link.is_file():
            link.unlink()
        link.mkdir(parents=True, exist_ok=True)


class PtyPair:
    """socat pty,raw,echo=0,link=GEN pty,raw,echo=0,link=APP."""

    def __init__(self, directory: Path, log_path):
        self.gen = directory / "GEN"
        self.app = directory / "APP"
        self.log_path = log_path
        self.process = None

    def start(self, timeout=10):
        self.gen.parent.mkdir(parents=True, exist_ok=True)
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                ["socat", "-d", f"pty,raw,echo=0,link={self.gen}", f"pty,raw,echo=0,link={self.app}"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        wait_until(lambda: self.process.poll() is not None or (self.gen.exists() and self.app.exists()),
                   timeout, "socat's pty links")
        if self.process.poll() is not None:
            raise HarnessError(f"socat ended at start:\n{tail(self.log_path)}")
        return self

    def app_device(self):
        return os.path.realpath(self.app)

    def stop(self):
        stop_process(self.process)


class PortMap:
    """COM1..COM255 point, through Wine's port registry, at links in one folder.
    A link to APP makes the port work; a missing link makes it a path that
    does not exist, so the panel's open fails as for an absent device."""

    def __init__(self, directory: Path, app: Path):
        self.directory = directory
        self.app = app
        directory.mkdir(parents=True, exist_ok=True)

    def unix_path(self, name):
        return self.directory / name

    def registry_values(self):
        return {name: str(self.unix_path(name)) for name in PORT_NAMES}

    def connect(self, name):
        self.disconnect(name)
        os.symlink(self.app, self.unix_path(name))

    def disconnect(self, name):
        try:
            os.unlink(self.unix_path(name))
        except FileNotFoundError:
            pass

    def point_at(self, name, target):
        """Points port `name` at `target`, a line of a test's own, for the rest
        of the test (the panel fixture resets the map at the end)."""
        self.disconnect(name)
        os.symlink(target, self.unix_path(name))

    def reset(self):
        """COM1 is the generator's line; every other port does not exist."""
        for name in PORT_NAMES:
            self.disconnect(name)
        self.connect("COM1")


class GenReader(LineReader):
    """Collects every byte that reaches the generator's end of the line."""

    def __init__(self, gen_path):
        fd = os.open(gen_path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        attrs = termios.tcgetattr(fd)
        attrs[0] = attrs[1] = attrs[3] = 0  # raw: no translation, no echo
        termios.tcsetattr(fd, termios.TCSANOW, attrs)
        super().__init__(fd, "gen-reader")

    def send(self, data):
        """Bytes from the generator to the panel."""
        os.write(self.fd, data)
