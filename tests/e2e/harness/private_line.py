"""A pty of a test's own in the place of the session's line: the panel
writes to its slave and a LineReader reads its master. It can be held
(nobody reads and its buffer is full, as a line stopped by flow control) or
taken away (the master closed, as an unplugged adapter)."""
import fcntl
import os
import time
import tty

from .line_reader import LineReader


def open_raw_pty():
    """(master, slave, the slave's path) of a new pty in raw mode: no echo and
    no translation of the bytes written to it. Keeping the slave descriptor
    open means the master does not hang up while the program on the slave
    has its side closed."""
    master, slave = os.openpty()
    tty.setraw(slave)
    return master, slave, os.ttyname(slave)


class PrivateLine:
    def __init__(self):
        master, self.keeper, self.path = open_raw_pty()
        fcntl.fcntl(self.keeper, fcntl.F_SETFL, fcntl.fcntl(self.keeper, fcntl.F_GETFL) | os.O_NONBLOCK)
        self._reader = LineReader(master, "private-line")
        self._closed = False

    def received(self):
        return self._reader.received()

    def hold(self):
        """Stops reading and fills the line until a write would block; returns
        the number of filler bytes now ahead of whatever the panel writes."""
        self._reader.pause()
        time.sleep(0.1)   # a read under way ends
        filled = 0
        while True:
            # The kernel moves bytes on to the reader's side a little later and
            # so makes room again: fill until a pause brings no more room.
            before = filled
            for size in (1024, 1):   # the last bytes of room take only small writes
                while True:
                    try:
                        filled += os.write(self.keeper, b"\x00" * size)
                    except BlockingIOError:
                        break
            if filled == before:
                return filled
            time.sleep(0.2)

    def release(self):
        self._reader.resume()

    def take_away(self):
        """Closes both of our ends: the panel's side of the line has nobody at
        the other end any more, and its writes fail."""
        self.close()

    def close(self):
        if self._closed:
            return
        self._closed = True
        self._reader.close()
        os.close(self.keeper)
