"""An oscilloscope's built-in Bode plot as it steers a LAN generator, written
from the public protocol: the scope is a VXI-11 client that opens a session
per command. A session: GETPORT for the core program at the portmapper
(over TCP for the X-E family, over UDP for the HD family), a TCP
connection to the port it is given, CREATE_LINK "inst0", DEVICE_WRITE with
END, DEVICE_READ for a query (its reason must carry END), DESTROY_LINK,
close. The HD family must be given a fresh port by each GETPORT: it fails
when sent back to the port it has just closed, and so does this one."""
import math

from .onc_rpc import REASON_END
from .util import HarnessError
from .vxi11_client import Link, Vxi11Error, core_port

FAMILIES = ("X-E", "HD")


class ScopeFailed(HarnessError):
    """What a real scope would show as a failed run."""


class Scope:
    """One scope of `family` ("X-E" or "HD") on `host`, its portmapper on
    `portmapper_port`. Each command() is a whole session."""

    def __init__(self, family, host, portmapper_port, timeout=5):
        if family not in FAMILIES:
            raise ValueError(family)
        self.family, self.host, self.portmapper_port, self.timeout = family, host, portmapper_port, timeout
        self.xid = 0      # the last GETPORT's
        self.ports = []   # the core port of each session, in order

    def getport(self):
        self.xid += 1
        try:
            port = core_port(self.host, self.portmapper_port, self.timeout, udp=self.family == "HD", xid=self.xid)
        except HarnessError as error:
            raise ScopeFailed(str(error)) from None
        if self.family == "HD" and self.ports and port == self.ports[-1]:
            raise ScopeFailed(f"GETPORT sent the HD scope back to port {port}, which it has just closed")
        self.ports.append(port)
        return port

    def open_link(self):
        """A connection with a link made on it."""
        try:
            return Link(self.host, port=self.getport(), timeout=self.timeout, client_id=0x1234, io_timeout_ms=1000)
        except Vxi11Error as error:
            raise ScopeFailed(f"CREATE_LINK gave error {error.error}") from None

    def command(self, text):
        """One session: the command written, and for a query its answer read
        (without the LF); None for a command."""
        link = self.open_link()
        with link.sock:
            data = text.encode("ascii") + b"\n"
            error, size = link.device_write(data)
            if error != 0 or size != len(data):
                raise ScopeFailed(f"DEVICE_WRITE of {text!r} gave error {error}, size {size}")
            answer = None
            if text.split(";")[-1].strip().endswith("?"):
                error, reason, data = link.device_read(65536)
                if error != 0 or not reason & REASON_END:
                    raise ScopeFailed(f"DEVICE_READ after {text!r} gave error {error}, reason {reason}")
                answer = data.decode("ascii")
                if not answer.endswith("\n"):
                    raise ScopeFailed(f"the answer to {text!r} has no LF: {answer!r}")
                answer = answer[:-1]
            if link.destroy() != 0:
                raise ScopeFailed("DESTROY_LINK failed")
        return answer

    # ---- what a Bode plot run sends -----------------------------------------------

    def identify(self):
        answer = self.command("IDN-SGLT-PRI?")
        if not answer.startswith("IDN-SGLT-PRI SDG"):
            raise ScopeFailed(f"not a generator the scope knows: {answer!r}")
        return answer

    def set_up(self, channel, hz=15000, amplitude=2, offset=0):
        self.command(f"C{channel}:OUTP LOAD,50;BSWV WVTP,SINE,PHSE,0,FRQ,{hz:g},AMP,{amplitude:g},"
                     f"OFST,{offset:g};OUTP ON")

    def step(self, channel, hz_text):
        self.command(f"C{channel}:BSWV FRQ,{hz_text}")

    def end(self, channel):
        self.command(f"C{channel}:OUTP OFF")


def log_sweep(start, stop, points):
    """The frequencies of a logarithmic sweep as a scope writes them: decimals
    such as 10.8890427 (nine significant digits)."""
    ratio = math.log10(stop / start) / (points - 1)
    return [f"{start * 10 ** (k * ratio):.9g}" for k in range(points)]
