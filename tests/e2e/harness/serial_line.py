"""The serial line between the panel and the generator: a socat pty pair whose
APP end is the panel's COM1 and whose GEN end the tests read, the map of COM
port names to Unix paths, and the line settings the panel leaves on APP."""
import dataclasses
import os
import select
import subprocess
import termios
import threading
import time
from pathlib import Path

from .util import HarnessError, stop_process, tail, wait_until

# Every name of at most four characters that Wine could map to a real device.
PORT_NAMES = [f"COM{n}" for n in range(1, 10)]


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
    """COM1..COM9 point, through Wine's port registry, at links in one folder.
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

    def reset(self):
        """COM1 is the generator's line; every other port does not exist."""
        for name in PORT_NAMES:
            self.disconnect(name)
        self.connect("COM1")


class GenReader:
    """Collects every byte that reaches the generator's end of the line, in a
    background thread, so that no write of the panel can block on a full pty."""

    def __init__(self, gen_path):
        self.fd = os.open(gen_path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        attrs = termios.tcgetattr(self.fd)
        attrs[0] = attrs[1] = attrs[3] = 0  # raw: no translation, no echo
        termios.tcsetattr(self.fd, termios.TCSANOW, attrs)
        self._data = bytearray()
        self._last_byte_at = 0.0
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, name="gen-reader", daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, 4096)
            except BlockingIOError:
                continue
            except OSError:
                time.sleep(0.05)  # the other end is gone for a moment
                continue
            with self._lock:
                self._data += chunk
                self._last_byte_at = time.monotonic()

    def received(self):
        with self._lock:
            return bytes(self._data)

    def drain(self, quiet=0.05, timeout=2.0):
        """Forgets what has arrived so far, once the line has been quiet for `quiet` s."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self._lock:
                if time.monotonic() - self._last_byte_at >= quiet:
                    self._data.clear()
                    return
            time.sleep(quiet / 2)
        raise HarnessError("the generator's line did not fall quiet")

    def wait_for(self, count, timeout=5.0):
        """The bytes received once at least `count` have arrived."""
        return wait_until(lambda: len(self.received()) >= count and self.received(), timeout,
                          f"{count} bytes at the generator (got {self.received().hex(' ')!r})")

    def send(self, data):
        """Bytes from the generator to the panel."""
        os.write(self.fd, data)

    def close(self):
        self._stop.set()
        self._thread.join(2)
        os.close(self.fd)


_SPEEDS = {getattr(termios, name): int(name[1:]) for name in dir(termios)
           if name.startswith("B") and name[1:].isdigit()}
_DATA_BITS = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}


@dataclasses.dataclass(frozen=True)
class LineSettings:
    speed: int
    data_bits: int
    parity: str      # "none", "even" or "odd"
    stop_bits: int
    rtscts: bool     # hardware (CTS/RTS) flow control


def read_line_settings(device):
    """The line settings on the panel's end, seen through a second descriptor."""
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        _, _, cflag, _, ispeed, ospeed, _ = termios.tcgetattr(fd)
    finally:
        os.close(fd)
    if ispeed != ospeed and ispeed != termios.B0:
        raise HarnessError(f"input and output speeds differ: {_SPEEDS.get(ispeed)} / {_SPEEDS.get(ospeed)}")
    parity = "none" if not cflag & termios.PARENB else ("odd" if cflag & termios.PARODD else "even")
    return LineSettings(speed=_SPEEDS.get(ospeed, -1), data_bits=_DATA_BITS[cflag & termios.CSIZE],
                        parity=parity, stop_bits=2 if cflag & termios.CSTOPB else 1,
                        rtscts=bool(cflag & termios.CRTSCTS))


def unsettle_line(device):
    """Puts settings on the panel's end that the panel must change (38400 baud,
    two stop bits, hardware flow control) and drops whatever input waits there,
    so each test sees only its own run's settings. A pty always has 8 data bits
    and no parity and refuses others, so a port opened with others fails to
    configure on it."""
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        attrs = termios.tcgetattr(fd)
        attrs[2] |= termios.CSTOPB | termios.CRTSCTS
        attrs[4] = attrs[5] = termios.B38400
        termios.tcsetattr(fd, termios.TCSANOW, attrs)
        termios.tcflush(fd, termios.TCIOFLUSH)
    finally:
        os.close(fd)


def device_holders(device, ignore_pids=()):
    """(pid, command name) of every process that has `device` open, leaving out
    `ignore_pids` and this process. Under Wine both the program and wineserver
    hold a port the program has open."""
    target = os.path.realpath(device)
    ignore = {os.getpid(), *ignore_pids}
    holders = []
    for entry in os.scandir("/proc"):
        if not entry.name.isdigit() or int(entry.name) in ignore:
            continue
        try:
            fds = os.listdir(f"/proc/{entry.name}/fd")
            links = {os.readlink(f"/proc/{entry.name}/fd/{fd}") for fd in fds}
            name = Path(f"/proc/{entry.name}/comm").read_text().strip()
        except OSError:
            continue  # gone, or not ours to look at
        if target in links:
            holders.append((int(entry.name), name))
    return holders
