"""wavedesk-send.exe response under Wine, on the session's COM1 (a socat pty
pair whose far end the tests read) and the scope emulator's raw socket: the
CSV of each family within 0.1 dB and 1 degree of the circuit and the -3 dB
point within 2 %, the scope's scales put back, the SVG well-formed, an
invalid reading as a gap, Ctrl+C after the point in flight, an unreachable
scope."""
import csv
import io
import shutil
import signal
import socket
import xml.etree.ElementTree as ET

import pytest

from harness.scope_emulator import RcLowPass, ScopeEmulator, last_frame_hz
from harness.loopback import free_loopback_for_port_111
from harness.sender import win32_sender
from harness.util import wait_until
from test_sender_wine import sender  # noqa: F401 (fixture)

CORNER = 1000.0
CIRCUIT = RcLowPass(CORNER)
SVG = "{http://www.w3.org/2000/svg}"


def emulator(family, gen, **kw):
    scope = ScopeEmulator(family, lambda: last_frame_hz(gen.received()), circuit=CIRCUIT, **kw)
    host, port = scope.serve_raw("127.0.0.1", 0)
    return scope, f"{host}:{port}"


def rows(path):
    return list(csv.DictReader(io.StringIO(path.read_text())))


@pytest.mark.parametrize("family", ["rigol", "siglent", "keysight"])
def test_each_family_measures_the_circuit_and_puts_the_scope_back(family, panel, gen, sender):
    scope, address = emulator(family, gen, scales={1: 5.0, 2: 0.002}, timebase=0.05)
    try:
        code, out, err = sender("--port", "COM1", "response", "--scope", address, "--from", "100", "--to", "10k", "--per-decade",
                                "20", "--settle", "20", "--average", "3", "--csv", "r.csv", "--svg", "r.svg",
                                timeout=120)
    finally:
        scope.stop()
    assert code == 0, err
    table = rows(panel.workdir / "r.csv")
    assert len(table) == 41
    for row in table:
        hz = float(row["hz"])
        assert abs(float(row["gain_db"]) - CIRCUIT.gain_db(hz)) < 0.1, row
        assert abs(float(row["phase_deg"]) - CIRCUIT.phase_deg(hz)) < 1, row
    corner = [l for l in err.splitlines() if l.startswith("wavedesk-send: -3 dB at ")]
    assert corner and abs(float(corner[0].split()[4]) - CORNER) < 0.02 * CORNER, err
    assert scope.scales[1] == 5.0 and scope.scales[2] == 0.002 and scope.timebase == 0.05
    root = ET.parse(panel.workdir / "r.svg").getroot()
    classes = {p.get("class") for p in root.iter(SVG + "path")}
    assert {"gain", "phase"} <= classes


def test_an_invalid_reading_is_a_gap(panel, gen, sender):
    scope, address = emulator("siglent", gen, invalid_vout_hz=[1000])
    try:
        code, out, err = sender("--port", "COM1", "response", "--scope", address, "--from", "10", "--to", "100k", "--per-decade",
                                "1", "--settle", "10", "--csv", "r.csv", timeout=60)
    finally:
        scope.stop()
    assert code == 0, err
    row = [r for r in rows(panel.workdir / "r.csv") if round(float(r["hz"])) == 1000][0]
    assert row["vout_vpp"] == "" and row["gain_db"] == "", row
    assert "the scope gave no valid output amplitude" in err


def test_ctrl_c_ends_after_the_point_in_flight(panel, gen, sender):
    scope, address = emulator("rigol", gen, scales={1: 1.0, 2: 0.01})
    log = panel.scratch / "response.log"
    process = panel.session.spawn(sender.exe, ["--port", "COM1", "response", "--scope", address, "--from", "100", "--to", "10k",
                                               "--points", "30", "--settle", "150", "--csv", "r.csv"],
                                  cwd=panel.workdir, log_path=log)
    try:
        wait_until(lambda: scope.queries("RPHASE") >= 3, 30, "three points measured")
        process.send_signal(signal.SIGINT)  # Wine turns it into the console's Ctrl+C
        code = process.wait(20)
    finally:
        if process.poll() is None:
            process.kill()
        scope.stop()
    text = log.read_text(errors="replace")
    assert code == 130, text
    measured = len([l for l in text.splitlines() if l.startswith("n=")])
    assert 3 <= measured < 30
    assert f"stopped after {measured} of 30 points" in text
    assert len(rows(panel.workdir / "r.csv")) == measured
    assert scope.scales[1] == 1.0 and scope.scales[2] == 0.01


def test_an_unreachable_scope_fails_before_any_frame(panel, gen, sender):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    address = "127.0.0.1:%d" % s.getsockname()[1]
    s.close()
    code, out, err = sender("--port", "COM1", "response", "--scope", address, "--from", "100", "--to", "1k", "--csv", "r.csv")
    assert code == 1
    assert f"cannot reach the scope at {address}: " in err, err
    assert not (panel.workdir / "r.csv").exists()
    assert gen.received() == b""


def test_a_visa_resource_goes_through_visa32_dll_loaded_while_the_program_runs(panel, gen, sender):
    fake_visa = win32_sender().parent / "fake-visa" / "visa32.dll"
    if not fake_visa.is_file():
        pytest.fail(f"{fake_visa} does not exist: build the win32 preset", pytrace=False)
    scope, address = emulator("keysight", gen, scales={1: 0.5, 2: 0.005})
    host, port = address.split(":")
    resource = f"TCPIP0::{host}::{port}::SOCKET"
    try:
        # No VISA installed: the program starts all the same and says what is missing.
        code, out, err = sender("--port", "COM1", "response", "--scope", resource, "--from", "100", "--to", "1k")
        assert code == 1
        assert f"cannot reach the scope at {resource}: no VISA library (visa32.dll) is installed" in err, err
        assert gen.received() == b""
        beside = sender.exe.parent / "visa32.dll"   # where the program's own folder is searched first
        shutil.copyfile(fake_visa, beside)
        code, out, err = sender("--port", "COM1", "response", "--scope", resource, "--from", "100", "--to", "10k", "--points", "5",
                                "--settle", "10", "--csv", "r.csv", timeout=60)
        assert code == 0, err
        assert f"at {resource}, family keysight, over VISA" in err, err
        for row in rows(panel.workdir / "r.csv"):
            hz = float(row["hz"])
            assert abs(float(row["gain_db"]) - CIRCUIT.gain_db(hz)) < 0.1, row
        code, out, err = sender("--port", "COM1", "response", "--scope", "USB0::0x1AB1::0x04CE::DS1ZA0001::INSTR", "--from", "100",
                                "--to", "1k")
        assert code == 1 and "the fake VISA found no such resource" in err, err
        # An answer past the bound is no measurement, not one taken cut short.
        endless, at = emulator("keysight", gen, idn="KEYSIGHT TECHNOLOGIES,DSOX1204G," + "9" * 70000 + ",2.12")
        try:
            host, port = at.split(":")
            code, out, err = sender("--port", "COM1", "response", "--scope", f"TCPIP0::{host}::{port}::SOCKET",
                                    "--from", "100", "--to", "1k")
            assert code == 1 and "an answer longer than 65536 bytes" in err, err
        finally:
            endless.stop()
    finally:
        scope.stop()
        (sender.exe.parent / "visa32.dll").unlink(missing_ok=True)
    assert scope.scales[2] == 0.005


def test_vxi11_through_the_hosts_portmapper(panel, gen, sender):
    host, reason = free_loopback_for_port_111()
    if host is None:
        pytest.skip(f"port 111 cannot be bound here ({reason}): VXI-11 is not tried")
    scope = ScopeEmulator("rigol", lambda: last_frame_hz(gen.received()), circuit=CIRCUIT, scales={1: 0.5, 2: 0.01})
    scope.serve_vxi11(host)
    try:
        code, out, err = sender("--port", "COM1", "response", "--scope", f"vxi11://{host}", "--from", "100", "--to", "10k",
                                "--points", "5", "--settle", "10", "--csv", "r.csv", timeout=60)
    finally:
        scope.stop()
    assert code == 0, err
    for row in rows(panel.workdir / "r.csv"):
        assert abs(float(row["gain_db"]) - CIRCUIT.gain_db(float(row["hz"]))) < 0.1, row
    assert scope.scales[2] == 0.01
