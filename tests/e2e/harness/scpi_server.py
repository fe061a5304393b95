"""wavedesk-send serve as the tests run it: started on a port the system
chooses, its start-up lines read for where it listens (the raw socket, the
portmapper and the core channel's ports), stopped with a signal; and a raw
SCPI client's lines."""
import re
import socket
import subprocess
from pathlib import Path

from .util import HarnessError, StartedProgram, tail, wait_until

LISTENING = re.compile(r"^listening on (\S+):(\d+) \(SCPI over a raw socket\)$")
VXI11 = re.compile(r"^VXI-11 on (\S+):(\d+) \((TCP and UDP|TCP)\), core channel on port (\d+)$")
WEB = re.compile(r"^web page at (http://(\S+?)(?::(\d+))?/)$")
POOL = re.compile(r"^core channel also on ports ([\d, ]+), each GETPORT over UDP given the next in turn$")

# The serial the tests' servers are given, so that *IDN? is one text in every
# test; the serial serve makes itself is tested on its own (test_serve_mdns).
TEST_SERIAL = "WD-TEST-1"

# A program that asks *IDN? of ADDRESS PORT and prints the answer, for a
# client inside a network namespace (`python3 -c ASK_IDN ADDRESS PORT`).
ASK_IDN = ("import socket, sys\n"
           "s = socket.create_connection((sys.argv[1], int(sys.argv[2])), timeout=10)\n"
           "s.sendall(b'*IDN?\\n'); data = b''\n"
           "while not data.endswith(b'\\n'): data += s.recv(4096) or sys.exit('closed')\n"
           "print(data.decode().strip())\n")


def vxi11_ports(lines):
    """(portmapper port, [the core channel's ports, first to last]) from
    serve's start-up lines, or None before they are out."""
    at = [VXI11.match(l) for l in lines if VXI11.match(l)]
    pool = [POOL.match(l) for l in lines if POOL.match(l)]
    if not at or not pool:
        return None
    return int(at[0].group(2)), [int(at[0].group(4))] + [int(p) for p in pool[0].group(1).split(", ")]


def http_args(http):
    """serve's web page option as a test asks for it: none (the default
    port 80, which tests leave alone: --no-http), True (a free port) or a
    port."""
    if http is None or http is False:
        return ["--no-http"]
    return ["--http", "0" if http is True else str(http)]


class Server(StartedProgram):
    """`command` (a list: the program and its arguments up to and without
    serve's own) run with `serve --listen HOST:0 [--vxi11 [--portmapper-port
    N]]` (`listen` instead of HOST:0 when given), `--serial TEST_SERIAL`
    (`serial`; None: none given) and, unless `mdns`, `--no-mdns`, so that a
    test on a namespace's LAN address never reaches the machine's own mDNS
    daemon; the web page off, or, with `http`, on a free port (True) or the
    one given; its stdout and stderr go to files beside `log`. `url` and
    `origin` are the page's."""
    what = "serve"

    def __init__(self, command, host, log: Path, *, vxi11=False, portmapper_port=None, listen=None, cwd=None,
                 env=None, serial=TEST_SERIAL, mdns=False, http=None):
        self.command, self.host, self.vxi11, self.cwd, self.env = command, host, vxi11, cwd, env
        self.serial, self.mdns = serial, mdns
        self.portmapper_port, self.listen, self.http = portmapper_port, listen, http
        self.url = self.origin = self.web_port = None
        self.out, self.err = Path(str(log) + ".out"), Path(str(log) + ".err")
        self.process = None
        self.port = self.core_port = None

    def start(self, timeout=20):
        listen = self.listen or (f"[{self.host}]:0" if ":" in self.host else f"{self.host}:0")
        args = [*self.command, "serve", "--listen", listen] + (["--vxi11"] if self.vxi11 else [])
        args += (["--serial", self.serial] if self.serial else []) + ([] if self.mdns else ["--no-mdns"])
        if self.portmapper_port is not None:
            args += ["--portmapper-port", str(self.portmapper_port)]
        args += http_args(self.http)
        with open(self.out, "wb") as out, open(self.err, "wb") as err:
            self.process = subprocess.Popen(args, cwd=self.cwd, env=self.env, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=err)

        def ready():
            if self.process.poll() is not None:
                return True
            lines = self.lines()
            if not any(LISTENING.match(l) for l in lines):
                return False
            if self.http and not any(WEB.match(l) for l in lines) and "web page not served" not in self.errors():
                return False
            return not self.vxi11 or any(VXI11.match(l) for l in lines) or "VXI-11 not served" in self.errors()
        wait_until(ready, timeout, "the server to listen")
        if self.process.poll() is not None:
            raise HarnessError(f"serve ended at start with code {self.process.returncode}:\n{tail(self.err)}")
        self.port = int(next(LISTENING.match(l) for l in self.lines() if LISTENING.match(l)).group(2))
        core = [VXI11.match(l) for l in self.lines() if VXI11.match(l)]
        self.core_port = int(core[0].group(4)) if core else None
        web = [WEB.match(l) for l in self.lines() if WEB.match(l)]
        if web:
            self.url = web[0].group(1)
            self.origin = self.url[:-1]
            self.web_port = int(web[0].group(3) or 80)
        return self

    def lines(self):
        return self.out.read_text(errors="replace").replace("\r\n", "\n").splitlines() if self.out.exists() else []

    def errors(self):
        return self.err.read_text(errors="replace") if self.err.exists() else ""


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
