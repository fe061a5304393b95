"""The settings of a serial line's device (speed, data bits, parity, stop
bits, flow control) as the panel leaves them, read through a second
descriptor, and settings a test puts there first."""
import dataclasses
import os
import termios

from .util import HarnessError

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
