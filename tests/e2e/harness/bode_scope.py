"""An oscilloscope's built-in Bode plot as it steers a LAN generator, written
from the public protocol: the scope is a VXI-11 client that opens a session
per command. A session: GETPORT for the core program at the portmapper
(over TCP for the X-E family, over UDP for the HD family), a TCP
connection to the port it is given, CREATE_LINK "inst0", DEVICE_WRITE with
END, DEVICE_READ for a query (its reason must carry END), DESTROY_LINK,
close. The HD family must be given a fresh port by each GETPORT: it fails
when sent back to the port it has just closed, and so does this one."""
import math
import random
import re
import socket
import struct

from .scpi_server import CORE, PORTMAPPER, getport_args, read_record, record, reply_words, rpc_call
from .util import HarnessError

CREATE_LINK, DEVICE_WRITE, DEVICE_READ, DESTROY_LINK = 10, 11, 12, 23
END_FLAG = 0x08
REASON_END = 0x04
FAMILIES = ("X-E", "HD")

# serve's start-up lines for VXI-11: where the portmapper is, the core
# channel's first port, and the rest of its pool.
VXI11_AT = re.compile(r"^VXI-11 on (\S+):(\d+) \((TCP and UDP|TCP)\), core channel on port (\d+)$")
POOL_AT = re.compile(r"^core channel also on ports ([\d, ]+), each GETPORT over UDP given the next in turn$")


def random_loopback():
    """A loopback address of this run's own, so that runs side by side do not meet."""
    return f"127.{random.randint(1, 254)}.{random.randint(0, 255)}.{random.randint(1, 254)}"


def free_portmapper_port(host, tries=50):
    """A port free on `host` for TCP and UDP both, just now."""
    for _ in range(tries):
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as t:
            t.bind((host, 0))
            port = t.getsockname()[1]
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as u:
                try:
                    u.bind((host, port))
                except OSError:
                    continue
        return port
    raise HarnessError(f"no port free for both TCP and UDP on {host}")


def free_port_run(host, count, tries=50):
    """The first of `count` consecutive TCP ports free on `host` just now."""
    for _ in range(tries):
        base = random.randint(20000, 60000)
        held = []
        try:
            for port in range(base, base + count):
                s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                held.append(s)
                s.bind((host, port))
            return base
        except OSError:
            continue
        finally:
            for s in held:
                s.close()
    raise HarnessError(f"no {count} consecutive free ports on {host}")


def vxi11_ports(lines):
    """(portmapper port, [the core channel's ports, first to last]) from
    serve's start-up lines, or None before they are out."""
    at = [VXI11_AT.match(l) for l in lines if VXI11_AT.match(l)]
    pool = [POOL_AT.match(l) for l in lines if POOL_AT.match(l)]
    if not at or not pool:
        return None
    return int(at[0].group(2)), [int(at[0].group(4))] + [int(p) for p in pool[0].group(1).split(", ")]


def xdr_opaque(data):
    return struct.pack(">I", len(data)) + data + b"\0" * (-len(data) % 4)


class ScopeFailed(HarnessError):
    """What a real scope would show as a failed run."""


class Scope:
    """One scope of `family` ("X-E" or "HD") on `host`, its portmapper on
    `portmapper_port`. Each command() is a whole session."""

    def __init__(self, family, host, portmapper_port, timeout=5):
        if family not in FAMILIES:
            raise ValueError(family)
        self.family, self.host, self.portmapper_port, self.timeout = family, host, portmapper_port, timeout
        self.xid = 0
        self.ports = []   # the core port of each session, in order

    def _xid(self):
        self.xid += 1
        return self.xid

    def getport(self):
        xid = self._xid()
        call = rpc_call(xid, PORTMAPPER, 2, 3, getport_args())
        if self.family == "HD":
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as u:
                u.settimeout(self.timeout)
                u.sendto(call, (self.host, self.portmapper_port))
                reply = u.recv(1000)
        else:
            with socket.create_connection((self.host, self.portmapper_port), timeout=self.timeout) as s:
                s.sendall(record(call))
                reply = read_record(s, self.timeout)
        words = reply_words(reply or b"")
        if len(words) != 7 or words[:6] != [xid, 1, 0, 0, 0, 0] or not 0 < words[6] < 65536:
            raise ScopeFailed(f"GETPORT answered {words}")
        port = words[6]
        if self.family == "HD" and self.ports and port == self.ports[-1]:
            raise ScopeFailed(f"GETPORT sent the HD scope back to port {port}, which it has just closed")
        self.ports.append(port)
        return port

    def _call(self, s, procedure, args):
        xid = self._xid()
        s.sendall(record(rpc_call(xid, CORE, 1, procedure, args)))
        reply = read_record(s, self.timeout)
        if reply is None:
            raise ScopeFailed(f"the core channel closed on procedure {procedure}")
        head = reply_words(reply[:24])
        if head != [xid, 1, 0, 0, 0, 0]:
            raise ScopeFailed(f"procedure {procedure} answered {head}")
        return reply[24:]

    def open_link(self):
        """A connection with a link made on it: (socket, link id)."""
        s = socket.create_connection((self.host, self.getport()), timeout=self.timeout)
        s.settimeout(self.timeout)
        try:
            results = self._call(s, CREATE_LINK, struct.pack(">3I", 0x1234, 0, 0) + xdr_opaque(b"inst0"))
            error, link = struct.unpack(">iI", results[:8])
            if error != 0:
                raise ScopeFailed(f"CREATE_LINK gave error {error}")
            return s, link
        except BaseException:
            s.close()
            raise

    def command(self, text):
        """One session: the command written, and for a query its answer read
        (without the LF); None for a command."""
        s, link = self.open_link()
        with s:
            data = text.encode("ascii") + b"\n"
            results = self._call(s, DEVICE_WRITE, struct.pack(">iIIi", link, 1000, 0, END_FLAG) + xdr_opaque(data))
            error, size = struct.unpack(">iI", results[:8])
            if error != 0 or size != len(data):
                raise ScopeFailed(f"DEVICE_WRITE of {text!r} gave error {error}, size {size}")
            answer = None
            if text.split(";")[-1].strip().endswith("?"):
                results = self._call(s, DEVICE_READ, struct.pack(">iIIIii", link, 65536, 1000, 0, 0, 0))
                error, reason, length = struct.unpack(">iiI", results[:12])
                if error != 0 or not reason & REASON_END:
                    raise ScopeFailed(f"DEVICE_READ after {text!r} gave error {error}, reason {reason}")
                answer = results[12:12 + length].decode("ascii")
                if not answer.endswith("\n"):
                    raise ScopeFailed(f"the answer to {text!r} has no LF: {answer!r}")
                answer = answer[:-1]
            results = self._call(s, DESTROY_LINK, struct.pack(">i", link))
            if struct.unpack(">i", results[:4])[0] != 0:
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
