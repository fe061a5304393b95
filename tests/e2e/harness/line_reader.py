"""What arrives at a far end of a serial line: every byte read from one
descriptor by a background thread, each read stamped on the monotonic
clock, so that no write of the panel can block on a full pty; and waits for
a number of bytes or for the line to fall quiet. The session's generator
end, a test's own pty and the sender's sweep benchmark all read through it."""
import os
import select
import threading
import time

from .util import HarnessError, wait_until

WAIT_TIMEOUT = 5   # from an input to the bytes it sends
QUIET = 0.15       # no byte for this long: the line has fallen silent


class LineReader:
    """Reads `fd` until close(), which also closes it. pause() stops the
    reading (the line fills up as one stopped by flow control); resume()
    goes on."""

    def __init__(self, fd, name):
        self.fd = fd
        self._data = bytearray()
        self._reads = []            # (time.monotonic_ns() of a read, bytes received up to it)
        self._last_byte_at = 0.0
        self._lock = threading.Lock()
        self._reading = threading.Event()
        self._reading.set()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, name=name, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            if not self._reading.wait(0.05):
                continue
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if not ready or not self._reading.is_set():
                continue
            try:
                chunk = os.read(self.fd, 4096)
            except BlockingIOError:
                continue
            except OSError:
                time.sleep(0.05)  # the other end is gone for a moment
                continue
            now = time.monotonic_ns()
            with self._lock:
                self._data += chunk
                self._reads.append((now, len(self._data)))
                self._last_byte_at = now / 1e9

    def received(self):
        with self._lock:
            return bytes(self._data)

    def reads(self):
        """[(time.monotonic_ns() of a read, bytes received up to it)]."""
        with self._lock:
            return list(self._reads)

    def drain(self, quiet=0.05, timeout=2.0):
        """Forgets what has arrived so far, once the line has been quiet for `quiet` s."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self._lock:
                if time.monotonic() - self._last_byte_at >= quiet:
                    self._data.clear()
                    self._reads.clear()
                    return
            time.sleep(quiet / 2)
        raise HarnessError("the line did not fall quiet")

    def wait_for(self, count, timeout=5.0):
        """The bytes received once at least `count` have arrived."""
        return wait_until(lambda: len(self.received()) >= count and self.received(), timeout,
                          f"{count} bytes at the far end (got {self.received().hex(' ')!r})")

    def pause(self):
        self._reading.clear()

    def resume(self):
        self._reading.set()

    def close(self):
        if self._stop.is_set():
            return
        self._stop.set()
        self._reading.set()
        self._thread.join(2)
        os.close(self.fd)


def settled(line, quiet=QUIET, timeout=WAIT_TIMEOUT):
    """All bytes `line` has received, once none has arrived for `quiet` seconds."""
    deadline = time.monotonic() + timeout
    last, since = line.received(), time.monotonic()
    while True:
        time.sleep(0.01)
        now = line.received()
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return now
        if time.monotonic() >= deadline:
            raise HarnessError(f"the line did not fall quiet within {timeout} s")


def received_after(line, before: bytes, count, quiet=QUIET):
    """What arrived after the bytes `before`, waiting for `count` new bytes
    and then for the line to fall quiet (so that extra bytes show too)."""
    try:
        wait_until(lambda: len(line.received()) >= len(before) + count, WAIT_TIMEOUT,
                   f"{count} more bytes on the line")
    except HarnessError:
        pass   # the caller's comparison shows what came instead
    data = settled(line, quiet)
    if data[:len(before)] != before:
        raise HarnessError(f"the bytes received so far changed: {before.hex(' ')} -> {data.hex(' ')}")
    return data[len(before):]
