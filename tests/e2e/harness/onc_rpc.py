"""ONC RPC as the harness speaks it, as a client and as a server (RFC 5531):
XDR's words and opaques, the record marking of RPC over TCP, calls and
replies with AUTH_NONE, and the numbers of the programs the tests meet: the
portmapper (RFC 1833) and VXI-11's core channel (the VXI-11 standard of the
VXIbus Consortium). Written from those documents, not from the program's
own tools/rpc, so that a wrong number there is caught here."""
import struct

CALL, REPLY = 0, 1
RPC_VERSION = 2
MSG_ACCEPTED = 0
SUCCESS, PROG_UNAVAIL = 0, 1
LAST_FRAGMENT = 0x80000000

PORTMAPPER, PORTMAPPER_VERSION, GETPORT = 100000, 2, 3
IPPROTO_TCP, IPPROTO_UDP = 6, 17

CORE, CORE_VERSION = 0x0607AF, 1
CREATE_LINK, DEVICE_WRITE, DEVICE_READ, DESTROY_LINK = 10, 11, 12, 23
END = 0x08                       # DEVICE_WRITE's flag: the message's last piece
REASON_END = 0x04                # DEVICE_READ's reason: the answer's end
NO_ERROR, OPERATION_NOT_SUPPORTED, IO_TIMEOUT = 0, 8, 15


def words(*values):
    """Unsigned 32-bit XDR words."""
    return struct.pack(f">{len(values)}I", *values)


def opaque(data):
    """Variable-length XDR opaque data: its length, the bytes, padding to four."""
    return words(len(data)) + data + b"\0" * (-len(data) % 4)


def rpc_call(xid, program, version, procedure, args=b""):
    """An RPC call message with AUTH_NONE credentials."""
    return words(xid, CALL, RPC_VERSION, program, version, procedure) + words(0, 0, 0, 0) + args


def rpc_reply(xid, results=b"", status=SUCCESS):
    """An accepted reply with an AUTH_NONE verifier."""
    return words(xid, REPLY, MSG_ACCEPTED, 0, 0, status) + results


def parse_call(message):
    """(xid, program, version, procedure, args) of a call message, its
    credentials and verifier passed over."""
    xid, _kind, _rpc_version, program, version, procedure = struct.unpack(">6I", message[:24])
    at = 24
    for _ in range(2):
        _flavour, length = struct.unpack(">2I", message[at:at + 8])
        at += 8 + (length + 3) // 4 * 4
    return xid, program, version, procedure, message[at:]


def results_of(reply, xid):
    """The results of a successful reply to `xid` (AUTH_NONE verifier), or
    None for any other message."""
    if reply is None or len(reply) < 24 or reply_words(reply[:24]) != [xid, REPLY, MSG_ACCEPTED, 0, 0, SUCCESS]:
        return None
    return reply[24:]


def record(message, last=True):
    """`message` as one fragment of a TCP record."""
    return words((LAST_FRAGMENT if last else 0) | len(message)) + message


def read_record(sock, timeout=5):
    """One RPC record from a TCP stream, or None when the peer closes first
    (`timeout` None: wait as long as it takes). It reads no byte past the
    record, so that the next one is left for the next read."""
    sock.settimeout(timeout)
    data, out = b"", b""

    def need(n):
        nonlocal data
        while len(data) < n:
            chunk = sock.recv(n - len(data))
            if not chunk:
                return False
            data += chunk
        return True
    while True:
        if not need(4):
            return None
        header = struct.unpack(">I", data[:4])[0]
        length = header & ~LAST_FRAGMENT
        if not need(4 + length):
            return None
        out += data[4:4 + length]
        data = data[4 + length:]
        if header & LAST_FRAGMENT:
            return out


def reply_words(message):
    return list(struct.unpack(f">{len(message) // 4}I", message[:len(message) // 4 * 4]))


def getport_args(program=CORE, version=CORE_VERSION, protocol=IPPROTO_TCP):
    return words(program, version, protocol, 0)
