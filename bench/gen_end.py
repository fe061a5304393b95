"""The serial line of the benchmark: a pty pair of this process's own. Its
slave end is the panel's COM1 (through the harness's port map) and its master
end is the generator's, read here in a tight poll loop, so that the arrival
of a byte is seen within microseconds. (The harness's socat pair adds a hop
that delays about a third of all frames by 3 to 6 ms.)"""
import os
import time
import tty


class GenEnd:
    def __init__(self):
        self.fd, self._slave = os.openpty()
        tty.setraw(self.fd)
        tty.setraw(self._slave)   # the slave stays open here too: the master never sees a hang-up
        os.set_blocking(self.fd, False)
        self.device = os.ttyname(self._slave)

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
