"""wavedesk-send serve found on a LAN by DNS-SD, as a user's tools find LXI
instruments: on a LAN of the test's own (harness/test_lan.py), each host
with its own D-Bus system bus and avahi-daemon, browsed from another host
with python3-zeroconf and with lxi-tools' `lxi discover --mdns`. Nothing
here is skipped: without namespaces, the daemons or the browsers the tests
fail and say why."""
import json
import re
import shutil
import socket
import subprocess
import time

import pytest

from harness.scpi_server import ASK_IDN, Server
from harness.serial_line import PtyPair
from harness.sender import native_sender
from harness.test_lan import TestLan
from harness.zeroconf_browser import Browser
from harness.util import HarnessError, wait_until
from test_sender_native import gen, line, programs, work  # noqa: F401 (fixtures)
from test_sender_serve import VERSION

ADVERTISED = re.compile(r'^advertised by DNS-SD as "([^"]+)" on (\S+?)(?: \("([^"]+)" is taken on the network\))?: (.+)$')
NO_DAEMON = "no mDNS daemon answers on the system bus"
REMOVAL_BOUND = 2.0  # seconds from the stop to the browser's "removed"


@pytest.fixture(scope="module")
def lan(tmp_path_factory):
    """Hosts: srv and srv2 serve, browser browses with zeroconf, lxi with
    lxi-tools (each with its daemons), bare has none to begin with."""
    for tool in ("ip", "nsenter", "unshare", "dbus-daemon", "avahi-daemon", "avahi-browse", "lxi"):
        if shutil.which(tool) is None:
            pytest.fail(f"{tool} is not installed (scripts/install-deps.sh installs it)", pytrace=False)
    try:
        with TestLan(tmp_path_factory.mktemp("lan"), ["srv", "srv2", "browser", "lxi", "bare"]) as made:
            for role in ("srv", "srv2", "browser", "lxi"):
                made[role].start_daemons()
            yield made
    except HarnessError as error:
        pytest.fail(f"the test LAN cannot be made here ({error}): DNS-SD needs namespaces of the test's own, "
                    "with a D-Bus and avahi-daemon each", pytrace=False)


class LanServer(Server):
    """serve in a host's namespaces, advertising (no --no-mdns), with no
    --serial unless given."""

    def __init__(self, host, port, work, tmp_path, *args, listen="0.0.0.0:0", serial=None, log="serve", http=None):
        super().__init__(host.command([native_sender(), "--port", port, *args], cwd=work), host.address,
                         tmp_path / log, listen=listen, serial=serial, mdns=True, env=host.environment(), cwd=work,
                         http=http)

    def advertised(self, timeout=15):
        """The line saying what is advertised, matched."""
        return wait_until(lambda: next((ADVERTISED.match(l) for l in self.lines() if ADVERTISED.match(l)), None),
                          timeout, f"serve's advertised line:\n{self.lines()}\n{self.errors()}")


@pytest.fixture
def serve_at(line, work, tmp_path):
    """Starts serve on a host of the LAN, the first on the generator's line,
    each other on a line of its own (a port is one program's); kills what
    is left at the end."""
    started, lines = [], []

    def start(host, *args, **options):
        port = line.app
        if started:
            lines.append(PtyPair(tmp_path / f"serial-{len(started)}", tmp_path / f"socat-{len(started)}.log").start())
            port = lines[-1].app
        server = LanServer(host, port, work, tmp_path, *args, log=f"serve-{len(started)}", **options)
        started.append(server)
        return server.start()
    yield start
    for server in started:
        server.kill()
    for pair in lines:
        pair.stop()


def identity_from(host, address, port):
    """*IDN? asked from a program in `host`'s namespaces."""
    done = host.run(["/usr/bin/python3", "-c", ASK_IDN, address, port], timeout=20)
    assert done.returncode == 0, (done.stdout, done.stderr)
    return done.stdout.strip()


def txt_of(idn, kind=None):
    maker, model, serial, firmware = idn.split(",")
    txt = {"txtvers": "1", "Manufacturer": maker, "Model": model, "SerialNumber": serial, "FirmwareVersion": firmware}
    return {**txt, "path": "/"} if kind == "_http._tcp" else txt


WEB_STATE = """import http.client, json, sys
c = http.client.HTTPConnection(sys.argv[1], int(sys.argv[2]), timeout=10)
c.request("GET", "/api/state", headers={"Host": sys.argv[1]})
print(json.dumps(json.loads(c.getresponse().read())["identity"]))
"""


def page_identity(host, address, port):
    """The identity block of serve's web page, as a browser in `host`'s
    namespaces reads it (GET /api/state)."""
    done = host.run(["/usr/bin/python3", "-c", WEB_STATE, address, str(port)], timeout=20)
    assert done.returncode == 0, (done.stdout, done.stderr)
    return json.loads(done.stdout)


def listening_ports(server):
    """{listener's name: port} from serve's "listening on ADDR:PORT (NAME)" lines."""
    found = [re.match(r"^listening on \S+:(\d+) \((.+)\)$", l) for l in server.lines()]
    return {m.group(2): int(m.group(1)) for m in found if m}


SERVICES = ["_lxi._tcp", "_http._tcp", "_scpi-raw._tcp", "_scpi-telnet._tcp", "_vxi-11._tcp"]


def test_each_service_resolves_at_another_host_with_its_port_and_txt_and_goes_at_the_stop(lan, gen, serve_at):
    browser = Browser(lan["browser"], SERVICES)
    try:
        portmapper = 2000 + (time.monotonic_ns() % 20000)
        started = time.monotonic()
        server = serve_at(lan["srv"], "--vxi11", "--portmapper-port", str(portmapper), "--telnet", "0", http=True)
        name, host, taken, services = server.advertised().groups()
        assert taken is None and host == f"{lan['srv'].host_name}.local"
        ports = listening_ports(server)
        expected = {"_lxi._tcp": server.web_port, "_http._tcp": server.web_port,
                    "_scpi-raw._tcp": ports["SCPI over a raw socket"], "_scpi-telnet._tcp": ports["SCPI over telnet"],
                    "_vxi-11._tcp": portmapper}
        assert services == ", ".join(f"{kind} on port {port}" for kind, port in expected.items())
        found = browser.resolved(name, SERVICES)
        print(f"start to resolved at the other host: {max(e['t'] for e in found.values()) - started:.2f} s")

        idn = identity_from(lan["browser"], lan["srv"].address, server.port)
        assert re.fullmatch(rf"wavedesk,wavedesk-send,[0-9A-F]{{12}},{re.escape(VERSION)}", idn), idn
        assert name == "wavedesk " + idn.split(",")[2]
        for kind, port in expected.items():
            event = found[kind]
            assert event["port"] == port and event["txt"] == txt_of(idn, kind), event
            assert event["txt_order"][0] == "txtvers", event  # DNS-SD's rule: the version first
            assert event["server"] == f"{host}." and lan["srv"].address in event["addresses"], event

        stopped = time.monotonic()
        assert server.stop() == 0, server.errors()
        gone = [browser.until(lambda e: e["event"] == "removed" and e["name"].startswith(name + "._"),
                              REMOVAL_BOUND + 1, f"{name} removed") for _ in SERVICES]
        assert sorted(e["type"] for e in gone) == sorted(SERVICES)
        after = max(e["t"] for e in gone) - stopped
        print(f"stop to removed at the other host: {after:.3f} s")
        assert after < REMOVAL_BOUND
    finally:
        browser.stop()


def test_lxi_discover_mdns_in_its_own_namespace_lists_the_instrument(lan, gen, serve_at):
    server = serve_at(lan["srv"], "--serial", "LXI-7", "--telnet", "0")
    name = server.advertised().group(1)
    assert name == "wavedesk LXI-7"
    done = lan["lxi"].run(["lxi", "discover", "--mdns", "-t", "3"], timeout=30)
    assert done.returncode == 0, (done.stdout, done.stderr)
    # lxi prints each service as: Found "NAME" on address ADDRESS, then "TYPE service on port N".
    found = re.findall(r'Found "([^"]+)" on address (\S+)\n\s+(\S+) service on port (\d+)', done.stdout)
    telnet = listening_ports(server)["SCPI over telnet"]
    for kind, port in (("scpi-raw", server.port), ("scpi-telnet", telnet)):
        assert ("wavedesk LXI-7", lan["srv"].address, kind, str(port)) in found, done.stdout


def test_a_second_instrument_with_the_same_serial_takes_the_next_name(lan, gen, serve_at):
    browser = Browser(lan["browser"], ["_scpi-raw._tcp"])
    try:
        first = serve_at(lan["srv"], "--serial", "TWIN-1")
        assert first.advertised().groups()[:3] == ("wavedesk TWIN-1", f"{lan['srv'].host_name}.local", None)
        second = serve_at(lan["srv2"], "--serial", "TWIN-1", http=True)
        name, host, taken, _ = second.advertised().groups()
        assert (name, host, taken) == ("wavedesk TWIN-1 #2", f"{lan['srv2'].host_name}.local", "wavedesk TWIN-1")
        # The web page names it as the LAN knows it: the next name, and the .local name of its responder.
        shown = wait_until(lambda: (lambda i: i if i["instanceName"] == name else None)(
            page_identity(lan["browser"], lan["srv2"].address, second.web_port)), 10, "the page's names")
        assert shown["localName"] == host, shown
        seen = {n: browser.resolved(n, ["_scpi-raw._tcp"])["_scpi-raw._tcp"] for n in ("wavedesk TWIN-1",
                                                                                        "wavedesk TWIN-1 #2")}
        assert seen["wavedesk TWIN-1"]["port"] == first.port and seen["wavedesk TWIN-1 #2"]["port"] == second.port
        assert lan["srv2"].address in seen["wavedesk TWIN-1 #2"]["addresses"]
        # A chosen name clashes the same way.
        third = serve_at(lan["srv2"], "--serial", "TWIN-1", "--mdns-name", "wavedesk TWIN-1")
        assert third.advertised().groups()[0] == "wavedesk TWIN-1 #3"
    finally:
        browser.stop()


@pytest.mark.parametrize("listen, shown", [("127.0.0.1:0", "127.0.0.1"), ("[::1]:0", "::1"),
                                           ("localhost:0", "127.0.0.1")])
def test_on_loopback_only_nothing_is_advertised_and_one_line_says_why(lan, gen, serve_at, listen, shown):
    server = serve_at(lan["srv"], "--serial", "LOOP-1", listen=listen)
    said = [l for l in server.lines() if "DNS-SD" in l]
    assert said == [f"not advertised by DNS-SD: serve listens on {shown}, which only this machine reaches "
                    "(--listen 0.0.0.0:PORT or a LAN address of this machine to be found)"], server.lines()
    time.sleep(0.5)
    # The daemon of serve's own host knows of no service at all.
    done = lan["srv"].run(["avahi-browse", "-apt"], timeout=20)
    assert done.returncode == 0 and "LOOP-1" not in done.stdout, (done.stdout, done.stderr)
    assert identity_from(lan["srv"], shown, server.port).startswith("wavedesk,wavedesk-send,LOOP-1,")


def test_no_mdns_advertises_nothing_and_says_nothing(lan, gen, serve_at):
    server = serve_at(lan["srv"], "--serial", "QUIET-1", "--no-mdns")
    time.sleep(1.5)
    assert not [l for l in server.lines() if "DNS-SD" in l or "mDNS" in l], server.lines()
    done = lan["srv"].run(["avahi-browse", "-apt"], timeout=20)
    assert "QUIET-1" not in done.stdout, done.stdout


def test_without_a_daemon_one_line_and_scpi_served_then_advertised_once_a_daemon_runs(lan, gen, serve_at):
    bare = lan["bare"]
    browser = Browser(lan["browser"], ["_scpi-raw._tcp"])
    try:
        server = serve_at(bare, "--serial", "LATE-1")
        wait_until(lambda: any(NO_DAEMON in l for l in server.lines()), 10, "the no-daemon line")
        assert [l for l in server.lines() if "DNS-SD" in l] == [
            "no mDNS daemon answers on the system bus: nothing is advertised by DNS-SD until avahi-daemon runs "
            "(apt install avahi-daemon; systemctl start avahi-daemon); serving goes on"], server.lines()
        assert identity_from(lan["browser"], bare.address, server.port).split(",")[2] == "LATE-1"
        # A bus first, a daemon on it later: both are waited for, and the line is not said again.
        bare.start_bus()
        time.sleep(1.5)
        bare.start_mdns_daemon()
        assert server.advertised(timeout=15).group(1) == "wavedesk LATE-1"
        browser.resolved("wavedesk LATE-1", ["_scpi-raw._tcp"])
        assert sum(NO_DAEMON in l for l in server.lines()) == 1
        # The daemon restarted: advertised again.
        _, daemon = bare.daemons.pop()
        daemon.terminate()
        daemon.wait(5)
        browser.until(lambda e: e["event"] == "removed" and e["name"].startswith("wavedesk LATE-1._"), 5,
                      "the goodbye of the daemon's stop")
        bare.start_mdns_daemon()
        wait_until(lambda: sum(bool(ADVERTISED.match(l)) for l in server.lines()) == 2, 15,
                   f"the second advertised line: {server.lines()}")
        browser.resolved("wavedesk LATE-1", ["_scpi-raw._tcp"])
        assert server.stop() == 0, server.errors()
    finally:
        browser.stop()
        bare.stop_daemons()


def idn_of(server):
    with socket.create_connection(("127.0.0.1", server.port), timeout=5) as s:
        s.sendall(b"*IDN?\n")
        data = b""
        while not data.endswith(b"\n"):
            data += s.recv(4096)
    return data.decode().strip()


def test_the_serial_is_the_same_on_every_start_differs_by_port_name_and_is_set_by_serial(line, gen, work,
                                                                                         tmp_path):
    # The same device under two names, as /dev/serial/by-id/ and ttyUSB0 are.
    other_name = tmp_path / "by-id-link"
    other_name.symlink_to(line.app)

    def serial(port, *args):
        server = Server([str(native_sender()), "--port", str(port), *args], "127.0.0.1",
                        tmp_path / f"serial-{time.monotonic_ns()}", serial=None, cwd=work).start()
        try:
            return idn_of(server).split(",")[2]
        finally:
            assert server.stop() == 0, server.errors()

    first, again, other = serial(line.app), serial(line.app), serial(other_name)
    assert re.fullmatch(r"[0-9A-F]{12}", first) and first == again and other != first, (first, again, other)
    assert serial(line.app, "--serial", "BENCH-3") == "BENCH-3"
    done = subprocess.run([str(native_sender()), "--port", str(line.app), "serve", "--serial", "A,B"], cwd=work,
                          capture_output=True, text=True, timeout=20)
    assert (done.returncode, done.stdout) == (2, "")
    assert done.stderr.startswith("wavedesk-send: --serial: expected 1 to 40 letters, digits and - _ . + / : #")


def test_on_one_address_it_is_advertised_on_that_interface_only(lan, gen, serve_at):
    srv = lan["srv"]
    server = serve_at(srv, "--serial", "ONE-1", listen=f"{srv.address}:0")
    assert server.advertised().group(1) == "wavedesk ONE-1"
    done = lan["browser"].run(["avahi-browse", "-rpt", "_scpi-raw._tcp"], timeout=20)
    resolved = [l.split(";") for l in done.stdout.splitlines() if l.startswith("=") and "ONE-1" in l]
    assert resolved, done.stdout
    for fields in resolved:   # =;interface;protocol;name;type;domain;host;address;port;txt
        assert (fields[1], fields[2], fields[7], fields[8]) == ("lan0", "IPv4", srv.address, str(server.port)), fields
    # serve's own daemon has it on lan0 only, not on the loopback.
    here = srv.run(["avahi-browse", "-rpt", "_scpi-raw._tcp"], timeout=20).stdout
    assert {l.split(";")[1] for l in here.splitlines() if "ONE-1" in l} == {"lan0"}, here


def test_without_a_machine_identity_the_serial_comes_from_the_port_and_a_note_says_so(lan, gen, serve_at):
    bare = lan["bare"]   # its mount namespace is its own: the machine's files stay as they are
    hidden = ["/etc/machine-id", "/var/lib/dbus/machine-id"]
    for path in hidden:
        done = bare.run(["sh", "-c", f"[ ! -e {path} ] || mount --bind /dev/null {path}"])
        assert done.returncode == 0, done.stderr
    try:
        server = serve_at(bare, "--no-mdns", listen="127.0.0.1:0")
        assert ("wavedesk-send: no identity of this machine (neither /etc/machine-id nor /var/lib/dbus/machine-id "
                "holds one): the serial number comes from the port's name alone; give one with --serial"
                ) in server.errors().splitlines(), server.errors()
        assert re.fullmatch(r"[0-9A-F]{12}", identity_from(bare, "127.0.0.1", server.port).split(",")[2])
    finally:
        for path in hidden:
            bare.run(["sh", "-c", f"umount {path} 2>/dev/null || true"])
