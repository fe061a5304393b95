"""wavedesk-send serve as the tests run it: started on a port the system
chooses, its start-up lines read for where it listens, stopped with a
signal; a free loopback address and port for VXI-11's portmapper (port
111 only for clients that cannot be told another, as pyvisa); and a small
raw RPC client for what a VISA library never sends."""
import random
import re
import signal
import socket
import struct
import subprocess
from pathlib import Path

from .util import HarnessError, tail, wait_until

LISTENING = re.compile(r"^listening on (\S+):(\d+) \(SCPI over a raw socket\)$")
VXI11 = re.compile(r"^VXI-11 on (\S+):(\d+) \((TCP and UDP|TCP)\), core channel on port (\d+)$")

# The serial the tests' servers are given, so that *IDN? is one text in every
# test; the serial serve makes itself is tested on its own (test_serve_mdns).
TEST_SERIAL = "WD-TEST-1"

PORTMAPPER = 100000
CORE = 0x0607AF


class Server:
    """`command` (a list: the program and its arguments up to and without
    serve's own) run with `serve --listen HOST:0 [--vxi11 [--portmapper-port
    N]]` (`listen` instead of HOST:0 when given), `--serial TEST_SERIAL`
    (`serial`; None: none given) and, unless `mdns`, `--no-mdns`, so that a
    test on a namespace's LAN address never reaches the machine's own mDNS
    daemon; its stdout and stderr go to files beside `log`."""

    def __init__(self, command, host, log: Path, *, vxi11=False, portmapper_port=None, listen=None, cwd=None,
                 env=None, serial=TEST_SERIAL, mdns=False):
        self.command, self.host, self.vxi11, self.cwd, self.env = command, host, vxi11, cwd, env
        self.serial, self.mdns = serial, mdns
        self.portmapper_port, self.listen = portmapper_port, listen
        self.out, self.err = Path(str(log) + ".out"), Path(str(log) + ".err")
        self.process = None
        self.port = self.core_port = None

    def start(self, timeout=20):
        listen = self.listen or (f"[{self.host}]:0" if ":" in self.host else f"{self.host}:0")
        args = [*self.command, "serve", "--listen", listen] + (["--vxi11"] if self.vxi11 else [])
        args += (["--serial", self.serial] if self.serial else []) + ([] if self.mdns else ["--no-mdns"])
        if self.portmapper_port is not None:
            args += ["--portmapper-port", str(self.portmapper_port)]
        with open(self.out, "wb") as out, open(self.err, "wb") as err:
            self.process = subprocess.Popen(args, cwd=self.cwd, env=self.env, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=err)

        def ready():
            if self.process.poll() is not None:
                return True
            lines = self.lines()
            if not any(LISTENING.match(l) for l in lines):
                return False
            return not self.vxi11 or any(VXI11.match(l) for l in lines) or "VXI-11 not served" in self.errors()
        wait_until(ready, timeout, "the server to listen")
        if self.process.poll() is not None:
            raise HarnessError(f"serve ended at start with code {self.process.returncode}:\n{tail(self.err)}")
        self.port = int(next(LISTENING.match(l) for l in self.lines() if LISTENING.match(l)).group(2))
        core = [VXI11.match(l) for l in self.lines() if VXI11.match(l)]
        self.core_port = int(core[0].group(4)) if core else None
        return self

    def lines(self):
        return self.out.read_text(errors="replace").replace("\r\n", "\n").splitlines() if self.out.exists() else []

    def errors(self):
        return self.err.read_text(errors="replace") if self.err.exists() else ""

    def stop(self, sig=signal.SIGTERM, timeout=10):
        """Asks it to stop; returns its exit code."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(5)
            raise HarnessError(f"serve did not stop within {timeout} s") from None

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait(5)


def free_loopback_for_port_111(tries=20):
    """An address in 127.0.0.0/8 on which this process could bind TCP and UDP
    port 111 just now, so that runs side by side each have their own; None,
    with the reason, where none can be had (no privileges, a portmapper on
    every address)."""
    reason = "no attempt"
    for _ in range(tries):
        host = f"127.{random.randint(1, 254)}.{random.randint(0, 255)}.{random.randint(1, 254)}"
        sockets = []
        try:
            for kind in (socket.SOCK_STREAM, socket.SOCK_DGRAM):
                s = socket.socket(socket.AF_INET, kind)
                sockets.append(s)
                s.bind((host, 111))
            return host, None
        except OSError as error:
            reason = str(error)
        finally:
            for s in sockets:
                s.close()
    return None, reason


def free_portmapper_address(tries=20):
    """A random address in 127.0.0.0/8 and a port on which TCP and UDP were
    both free just now, for `serve --vxi11 --portmapper-port`: the project's
    own VXI-11 cases need no port 111."""
    for _ in range(tries):
        host = f"127.{random.randint(1, 254)}.{random.randint(0, 255)}.{random.randint(1, 254)}"
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as tcp, \
                socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
            tcp.bind((host, 0))
            try:
                udp.bind((host, tcp.getsockname()[1]))
            except OSError:
                continue
            return host, tcp.getsockname()[1]
    raise HarnessError("no loopback port free for both TCP and UDP")


# A program that asks *IDN? of ADDRESS PORT and prints the answer, for a
# client inside a network namespace (`python3 -c ASK_IDN ADDRESS PORT`).
ASK_IDN = ("import socket, sys\n"
           "s = socket.create_connection((sys.argv[1], int(sys.argv[2])), timeout=10)\n"
           "s.sendall(b'*IDN?\\n'); data = b''\n"
           "while not data.endswith(b'\\n'): data += s.recv(4096) or sys.exit('closed')\n"
           "print(data.decode().strip())\n")


def connect(host, port, timeout=5):
    s = socket.create_connection((host, port), timeout=timeout)
    s.settimeout(timeout)
    return s


def ask(sock, text, timeout=5):
    """Sends one line and reads one answer line (without its LF)."""
    sock.settimeout(timeout)
    sock.sendall(text.encode("latin-1") + b"\n")
    data = b""
    while not data.endswith(b"\n"):
        chunk = sock.recv(65536)
        if not chunk:
            raise HarnessError(f"the server closed the connection after {text!r}")
        data += chunk
    return data[:-1].decode("latin-1")


def keepalive_seconds(server_host, server_port, client):
    """The keepalive timer of the server's end of `client`'s connection, in
    seconds, as `ss` shows it (timer:(keepalive,59sec,0)); None without one."""
    client_host, client_port = client.getsockname()[:2]
    shown = subprocess.run(["ss", "-tnoH", "state", "established", "src", f"{server_host}:{server_port}",
                            "dst", f"{client_host}:{client_port}"], capture_output=True, text=True,
                           check=True).stdout
    found = re.search(r"timer:\(keepalive,(\d+)(?:\.\d+)?(min|sec|ms)?", shown)
    if not found:
        return None
    value = int(found.group(1))
    return value * 60 if found.group(2) == "min" else value


def closed_by_peer(sock, timeout=5):
    """True when the server closes the connection within `timeout` seconds
    (whatever it sent before is read and dropped)."""
    sock.settimeout(timeout)
    try:
        while True:
            if not sock.recv(65536):
                return True
    except (ConnectionResetError, BrokenPipeError):
        return True
    except socket.timeout:
        return False


def rpc_call(xid, program, version, procedure, args=b""):
    """An RPC call message with AUTH_NONE credentials."""
    return struct.pack(">6I", xid, 0, 2, program, version, procedure) + struct.pack(">4I", 0, 0, 0, 0) + args


def record(message, last=True):
    return struct.pack(">I", (0x80000000 if last else 0) | len(message)) + message


def read_record(sock, timeout=5):
    """One RPC record from a TCP stream, or None when the peer closes first."""
    sock.settimeout(timeout)
    data, out = b"", b""

    def need(n):
        nonlocal data
        while len(data) < n:
            chunk = sock.recv(65536)
            if not chunk:
                return False
            data += chunk
        return True
    while True:
        if not need(4):
            return None
        header = struct.unpack(">I", data[:4])[0]
        length = header & 0x7FFFFFFF
        if not need(4 + length):
            return None
        out += data[4:4 + length]
        data = data[4 + length:]
        if header & 0x80000000:
            return out


def reply_words(message):
    return list(struct.unpack(f">{len(message) // 4}I", message[:len(message) // 4 * 4]))


def getport_args(program=CORE, version=1, protocol=6):
    return struct.pack(">4I", program, version, protocol, 0)
