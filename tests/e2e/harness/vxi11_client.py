"""The harness's VXI-11 client (VXI-11 B.6 over ONC RPC, harness/onc_rpc):
the core channel's port asked of the portmapper on whatever port it is told,
over TCP or UDP (a VISA library asks on 111 only); the core channel's calls
one by one, for sessions built by hand; and a link (Link) that writes and
reads as pyvisa-py does (writes of at most 1 KiB, END on the last; one
answer message a read), with pyvisa's write and query, so that the same
sessions run through it. The oscilloscope of harness/bode_scope.py is a
client of this one too."""
import socket
import struct

from .onc_rpc import (CORE, CORE_VERSION, CREATE_LINK, DESTROY_LINK, DEVICE_READ, DEVICE_WRITE, END, GETPORT,
                      PORTMAPPER, PORTMAPPER_VERSION, REASON_END, getport_args, opaque, read_record, record,
                      reply_words, results_of, rpc_call, words)
from .util import HarnessError

DEVICE = b"inst0"   # the device every LAN instrument names itself by


class Vxi11Error(Exception):
    """A core call answered with a VXI-11 error (4 invalid link, 9 out of
    resources, 15 I/O timeout, ...)."""

    def __init__(self, procedure, error):
        super().__init__(f"VXI-11 procedure {procedure}: error {error}")
        self.error = error


def core_port(host, portmapper_port, timeout=5, *, udp=False, xid=1):
    """The core channel's port, as the portmapper tells it (over UDP, as the
    HD family of scopes asks, with `udp`)."""
    call = rpc_call(xid, PORTMAPPER, PORTMAPPER_VERSION, GETPORT, getport_args())
    if udp:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as u:
            u.settimeout(timeout)
            u.sendto(call, (host, portmapper_port))
            reply = u.recv(1000)
    else:
        with socket.create_connection((host, portmapper_port), timeout=timeout) as s:
            s.sendall(record(call))
            reply = read_record(s, timeout)
    results = results_of(reply, xid)
    port = reply_words(results)[0] if results is not None and len(results) == 4 else 0
    if not 0 < port < 65536:
        raise HarnessError(f"GETPORT of the portmapper on {host}:{portmapper_port} answered "
                           f"{reply_words(reply or b'')}")
    return port


def core_call(sock, xid, procedure, args, timeout=5):
    """The results of one call on the core channel."""
    sock.sendall(record(rpc_call(xid, CORE, CORE_VERSION, procedure, args)))
    reply = read_record(sock, timeout)
    if reply is None:
        raise HarnessError(f"the core channel closed the connection on procedure {procedure}")
    results = results_of(reply, xid)
    if results is None:
        raise HarnessError(f"procedure {procedure}: reply {reply[:24].hex()}")
    return results


def create_link(sock, xid, client_id=1, timeout=5):
    """CREATE_LINK to the instrument, no lock: (error, link id, abort port,
    the most bytes a write may carry)."""
    results = core_call(sock, xid, CREATE_LINK, words(client_id, 0, 0) + opaque(DEVICE), timeout)
    return struct.unpack(">iIII", results[:16])


def device_write(sock, xid, link, data, io_timeout_ms, timeout=5, *, end=True):
    """DEVICE_WRITE: (error, bytes taken)."""
    results = core_call(sock, xid, DEVICE_WRITE, words(link, io_timeout_ms, 0, END if end else 0) +
                        opaque(data), timeout)
    return struct.unpack(">iI", results[:8])


def device_read(sock, xid, link, size, io_timeout_ms, timeout=5):
    """DEVICE_READ, no termination character: (error, reason, data)."""
    results = core_call(sock, xid, DEVICE_READ, words(link, size, io_timeout_ms, 0, 0, 0), timeout)
    error, reason, length = struct.unpack(">iiI", results[:12])
    return error, reason, results[12:12 + length]


def destroy_link(sock, xid, link, timeout=5):
    """DESTROY_LINK: its error."""
    return struct.unpack(">i", core_call(sock, xid, DESTROY_LINK, words(link), timeout)[:4])[0]


class Link:
    """One link on a connection to the core channel of its own (at `port`,
    else where the portmapper says). `io_timeout_ms` is what each write and
    read gives the instrument (default: `timeout`)."""

    def __init__(self, host, portmapper_port=None, *, port=None, timeout=5, sock=None, client_id=1,
                 io_timeout_ms=None):
        self.sock = sock or socket.create_connection((host, port or core_port(host, portmapper_port, timeout)),
                                                     timeout=timeout)
        self.sock.settimeout(timeout)
        self.timeout, self.xid = timeout, 0
        self.io_timeout_ms = timeout * 1000 if io_timeout_ms is None else io_timeout_ms
        try:
            error, self.id, _abort, self.max_write = create_link(self.sock, self._next(), client_id, timeout)
        except BaseException:
            self.sock.close()
            raise
        if error:
            self.sock.close()
            raise Vxi11Error(CREATE_LINK, error)
        self.max_write = min(self.max_write, 1024)

    def _next(self):
        self.xid += 1
        return self.xid

    def device_write(self, data, *, end=True):
        return device_write(self.sock, self._next(), self.id, data, self.io_timeout_ms, self.timeout, end=end)

    def device_read(self, size=1 << 20):
        return device_read(self.sock, self._next(), self.id, size, self.io_timeout_ms, self.timeout)

    def destroy(self):
        return destroy_link(self.sock, self._next(), self.id, self.timeout)

    def write_bytes(self, data):
        for at in range(0, max(len(data), 1), self.max_write):
            error, _size = self.device_write(data[at:at + self.max_write], end=at + self.max_write >= len(data))
            if error:
                raise Vxi11Error(DEVICE_WRITE, error)

    def read_bytes(self):
        data = b""
        while True:
            error, reason, piece = self.device_read()
            if error:
                raise Vxi11Error(DEVICE_READ, error)
            data += piece
            if reason & REASON_END:
                return data

    def write(self, text):
        self.write_bytes(text.encode("latin-1") + b"\n")

    def read(self):
        return self.read_bytes().decode("latin-1").removesuffix("\n")

    def query(self, text):
        self.write(text)
        return self.read()

    def close(self):
        try:
            self.destroy()
        finally:
            self.sock.close()
