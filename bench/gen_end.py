"""The serial line of the benchmark: a pty pair of this process's own. Its
slave end is the panel's COM1 (through the harness's port map) and its master
end is the generator's, read here in a tight poll loop, so that the arrival
of a byte is seen within microseconds. (The harness's socat pair adds a hop
that delays about a third of all frames by 3 to 6 ms.)

The poll stays here, and not the harness's LineReader (a thread waiting in
select()): over 300 five-byte writes into a pty on this machine, the poll
saw them 64 to 74 us after the write (median; 95th percentile 133 to 141 us),
the thread 142 to 146 us (95th percentile 210 to 230 us). The extra 70 us
is 7 % of the panel's 1.1 ms click-to-frame time, more than the 1 to 6 %
that tells the panel from its baseline."""
import os
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from harness.private_line import open_raw_pty  # noqa: E402


class GenEnd:
    def __init__(self):
        self.fd, self._slave, self.device = open_raw_pty()
        os.set_blocking(self.fd, False)

    def connect(self, link):
        """Points the port map's link (the path the COM port names) at this line."""
        link.unlink(missing_ok=True)
        os.symlink(self.device, link)

    def _read_now(self):
        try:
            return os.read(self.fd, 4096)
        except BlockingIOError:
            return b""

    def drain(self, quiet=0.05, timeout=2.0):
        """Throws away what arrives until the line has been quiet for `quiet` s."""
        deadline = time.monotonic() + timeout
        last = time.monotonic()
        while time.monotonic() < deadline:
            if self._read_now():
                last = time.monotonic()
            elif time.monotonic() - last >= quiet:
                return
            else:
                time.sleep(0.005)
        raise RuntimeError("the generator's line did not fall quiet")

    def wait_bytes(self, count, timeout=2.0):
        """Spins until `count` bytes have arrived; returns (the bytes, the
        time.monotonic_ns() of the read that completed them), or (what came, None)."""
        data = b""
        deadline = time.monotonic_ns() + int(timeout * 1e9)
        while len(data) < count:
            chunk = self._read_now()
            now = time.monotonic_ns()
            if chunk:
                data += chunk
                if len(data) >= count:
                    return data, now
            elif now > deadline:
                return data, None
        return data, time.monotonic_ns()

    def close(self):
        os.close(self.fd)
        os.close(self._slave)
