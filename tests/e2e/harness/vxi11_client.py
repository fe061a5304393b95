"""The harness's own VXI-11 client (VXI-11 B.6 over ONC RPC): it asks the
portmapper on whatever port it is told (a VISA library asks on 111 only),
makes one link on the core channel and writes and reads as pyvisa-py does
(writes of at most 1 KiB, END on the last; one answer message a read), with
pyvisa's write and query, so that the same sessions run through it."""
import struct

from .scpi_server import CORE, PORTMAPPER, connect, getport_args, read_record, record, rpc_call
from .util import HarnessError

CREATE_LINK, DEVICE_WRITE, DEVICE_READ, DESTROY_LINK = 10, 11, 12, 23
END, REASON_END = 0x08, 0x04


class Vxi11Error(Exception):
    """A core call answered with a VXI-11 error (4 invalid link, 9 out of
    resources, 15 I/O timeout, ...)."""

    def __init__(self, procedure, error):
        super().__init__(f"VXI-11 procedure {procedure}: error {error}")
        self.error = error


def opaque(data):
    return struct.pack(">I", len(data)) + data + b"\0" * (-len(data) % 4)


def core_port(host, portmapper_port, timeout=5):
    """The core channel's port, as the portmapper tells it over TCP."""
    with connect(host, portmapper_port, timeout) as s:
        s.sendall(record(rpc_call(1, PORTMAPPER, 2, 3, getport_args())))
        reply = read_record(s, timeout)
    if reply is None or len(reply) < 28:
        raise HarnessError(f"no GETPORT answer from the portmapper on {host}:{portmapper_port}")
    return struct.unpack(">I", reply[24:28])[0]


class Link:
    """One link on a connection to the core channel of its own."""

    def __init__(self, host, portmapper_port=None, *, port=None, timeout=5, sock=None):
        self.sock = sock or connect(host, port or core_port(host, portmapper_port, timeout), timeout)
        self.timeout, self.xid = timeout, 0
        error, self.id, _abort, self.max_write = self.call(
            CREATE_LINK, struct.pack(">3I", 1, 0, 0) + opaque(b"inst0"), ">4I")
        if error:
            self.sock.close()
            raise Vxi11Error(CREATE_LINK, error)
        self.max_write = min(self.max_write, 1024)

    def call(self, procedure, args, layout=None):
        """The call's results (after the accepted reply's header), unpacked
        by `layout` when given."""
        self.xid += 1
        self.sock.sendall(record(rpc_call(self.xid, CORE, 1, procedure, args)))
        reply = read_record(self.sock, self.timeout)
        if reply is None:
            raise HarnessError(f"the core channel closed the connection on procedure {procedure}")
        xid, kind, accepted, _flavour, _length, status = struct.unpack(">6I", reply[:24])
        if (xid, kind, accepted, status) != (self.xid, 1, 0, 0):
            raise HarnessError(f"procedure {procedure}: reply {reply[:24].hex()}")
        results = reply[24:]
        return struct.unpack(layout, results[:struct.calcsize(layout)]) if layout else results

    def write_bytes(self, data):
        for at in range(0, max(len(data), 1), self.max_write):
            piece = data[at:at + self.max_write]
            last = at + self.max_write >= len(data)
            error, _size = self.call(DEVICE_WRITE, struct.pack(">4I", self.id, self.timeout * 1000, 0,
                                                               END if last else 0) + opaque(piece), ">2I")
            if error:
                raise Vxi11Error(DEVICE_WRITE, error)

    def read_bytes(self):
        data = b""
        while True:
            results = self.call(DEVICE_READ, struct.pack(">6I", self.id, 1 << 20, self.timeout * 1000, 0, 0, 0))
            error, reason, length = struct.unpack(">3I", results[:12])
            if error:
                raise Vxi11Error(DEVICE_READ, error)
            data += results[12:12 + length]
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
            self.call(DESTROY_LINK, struct.pack(">I", self.id))
        finally:
            self.sock.close()
