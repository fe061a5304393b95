"""wavedesk-send serve with lxi-tools (Debian's lxi-tools), a second real
client: `lxi scpi` on the raw socket and over VXI-11, and `lxi discover`
finding the server by its broadcast portmapper call. lxi asks the
portmapper on port 111 only (its -p names the raw socket's port, not the
portmapper's), so its VXI-11 cases run in network namespaces of their own,
where port 111 is free, joined by a veth pair for the broadcast."""
import shutil
import subprocess

import pytest

from harness.net_namespace import NetNamespace, veth_pair
from harness.scpi_server import Server
from harness.sender import native_sender
from harness.util import HarnessError
from test_sender_native import gen, line, programs, work  # noqa: F401 (fixtures)
from test_sender_serve import F1500, IDN, frames_after

# What a user of lxi types, what it prints, and the frames at the generator.
SESSION = [
    ("*IDN?", IDN, []),
    ("OUTP1 ON", None, ["03 9C C4 20 00"]),
    ("SOUR1:FREQ 1.5 kHz;*OPC?", "1", ["03 E9 26 31 00"]),
    ("FREQ?;OUTP1?", f"{F1500};1", []),
]


@pytest.fixture
def lxi():
    path = shutil.which("lxi")
    if path is None:
        pytest.fail("lxi is not installed (lxi-tools; scripts/install-deps.sh installs it)", pytrace=False)
    return path


def namespace(role):
    try:
        return NetNamespace(role).__enter__()
    except HarnessError as error:
        pytest.fail(f"a network namespace of the test's own cannot be made here ({error}); lxi asks the "
                    "portmapper on port 111 only, and the namespace is what gives it one", pytrace=False)


def run_lxi(command, gen):
    sent = 0
    for text, answer, frames in SESSION:
        done = subprocess.run([*command, text], capture_output=True, text=True, timeout=30)
        assert done.returncode == 0, (text, done.stdout, done.stderr)
        assert done.stdout.strip() == (answer or ""), text
        sent += len(frames)
        assert frames_after(gen, sent)[sent - len(frames):] == frames, text


def serve_in(ns, line, work, tmp_path, listen, vxi11=True):
    return Server(ns.command(native_sender(), "--port", line.app) if ns else [str(native_sender()), "--port",
                  str(line.app)], "127.0.0.1", tmp_path / "serve", vxi11=vxi11, listen=listen, cwd=work).start()


def test_lxi_scpi_on_the_raw_socket(lxi, line, work, gen, tmp_path):
    server = serve_in(None, line, work, tmp_path, "127.0.0.1:0", vxi11=False)
    try:
        run_lxi([lxi, "scpi", "-r", "-a", "127.0.0.1", "-p", str(server.port)], gen)
    finally:
        assert server.stop() == 0, server.errors()
    assert len([l for l in server.lines() if l.endswith(" left")]) == len(SESSION)


def test_lxi_scpi_over_vxi11(lxi, line, work, gen, tmp_path):
    ns = namespace("lxi")
    try:
        server = serve_in(ns, line, work, tmp_path, "127.0.0.1:0")
        try:
            assert "VXI-11 on 127.0.0.1:111 (TCP and UDP)" in server.lines()[1], server.lines()
            run_lxi(ns.command(lxi, "scpi", "-a", "127.0.0.1"), gen)
        finally:
            assert server.stop() == 0, server.errors()
    finally:
        ns.__exit__()
    assert len([l for l in server.lines() if l.startswith("VXI-11 client") and l.endswith(" left")]) == len(SESSION)


def test_lxi_discover_finds_the_server_on_this_machines_loopback(lxi, line, work, gen, tmp_path):
    # The loopback has no broadcast address: lxi sends its call to 127.0.0.1.
    ns = namespace("lo")
    try:
        server = serve_in(ns, line, work, tmp_path, "127.0.0.1:0")
        try:
            done = subprocess.run(ns.command(lxi, "discover", "-t", "1"), capture_output=True, text=True, timeout=60)
            assert f'Found "{IDN}" on address 127.0.0.1' in done.stdout, done.stdout
        finally:
            assert server.stop() == 0, server.errors()
    finally:
        ns.__exit__()


def test_lxi_discover_finds_the_server_by_its_broadcast(lxi, line, work, gen, tmp_path):
    server_ns, client_ns = namespace("srv"), namespace("cli")
    try:
        _client_address, server_address = veth_pair(client_ns, server_ns)
        server = serve_in(server_ns, line, work, tmp_path, "0.0.0.0:0")
        try:
            done = subprocess.run(client_ns.command(lxi, "discover", "-t", "2"), capture_output=True, text=True,
                                  timeout=60)
            assert done.returncode == 0, done.stderr
            assert f'Found "{IDN}" on address {server_address}' in done.stdout, done.stdout
            assert "Found 1 device" in done.stdout, done.stdout
        finally:
            assert server.stop() == 0, server.errors()
    finally:
        server_ns.__exit__()
        client_ns.__exit__()
    assert gen.received_nothing()
