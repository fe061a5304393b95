"""wavedesk-send response built for Linux, run natively: the virtual
generator on a socat pty pair drives the scope emulator's RC low-pass, and
the sender reads the emulator over its raw SCPI socket (and VXI-11) for each
of the three families. The CSV within 0.1 dB and 1 degree of the circuit,
the -3 dB point within 2 %, clipped and small traces rescaled and the scales
put back, the SVG well-formed with both curves, invalid readings as gaps,
Ctrl+C after the point in flight, an unreachable and a silent scope, an
unknown *IDN? and a family file, and bad command lines refused before
anything is opened."""
import csv
import io
import json
import os
import pty
import shutil
import signal
import socket
import subprocess
import time
import xml.etree.ElementTree as ET
from pathlib import Path

import pytest

from harness.scope_emulator import RcLowPass, ScopeEmulator
from harness.loopback import free_loopback_for_port_111
from harness.sender import native_sender, run_native
from harness.util import wait_until
from harness.virtual_generator import vgen_exe
from test_sender_native import Generator, gen, line, programs, work  # noqa: F401 (fixtures)

CORNER = 1000.0
CIRCUIT = RcLowPass(CORNER)
SVG = "{http://www.w3.org/2000/svg}"


def emulator(family, frames, **kw):
    scope = ScopeEmulator(family, frames, circuit=CIRCUIT, **kw)
    host, port = scope.serve_raw("127.0.0.1", 0)
    return scope, f"{host}:{port}"


def response(line, work, address, *extra, timeout=120):
    return run_native(["--port", line.app, "response", "--scope", address, *map(str, extra)], cwd=work,
                      timeout=timeout)


def rows(path):
    return list(csv.DictReader(io.StringIO(path.read_text())))


def check_against_circuit(table):
    for row in table:
        hz = float(row["hz"])
        assert abs(float(row["gain_db"]) - CIRCUIT.gain_db(hz)) < 0.1, row
        assert abs(float(row["phase_deg"]) - CIRCUIT.phase_deg(hz)) < 1, row


def minus3db_of(err):
    for l in err.splitlines():
        if l.startswith("wavedesk-send: -3 dB at "):
            return float(l.split(" at ")[1].split()[0])
    return None


@pytest.mark.parametrize("family", ["rigol", "siglent", "keysight"])
def test_each_family_measures_the_circuit_and_puts_the_scope_back(family, line, gen, work):
    scope, address = emulator(family, gen.out, scales={1: 5.0, 2: 0.002}, timebase=0.05)
    try:
        run = response(line, work, address, "--from", 100, "--to", "10k", "--per-decade", 20, "--settle", 20, "--average", 3,
                       "--csv", work / "r.csv", "--svg", work / "r.svg")
    finally:
        scope.stop()
    assert run.code == 0, run.err
    assert f"family {family}" in run.err
    assert f"family {family}, over a raw socket" in run.err, "the note names what carries the link"
    table = rows(work / "r.csv")
    assert len(table) == 41
    assert list(table[0]) == ["hz", "vin_vpp", "vout_vpp", "gain_db", "phase_deg"]
    check_against_circuit(table)
    assert abs(minus3db_of(run.err) - CORNER) < 0.02 * CORNER, run.err
    # Clipped (2 mV/div for 2 V) and small (5 V/div for 2 V) at first: both rescaled, then put back.
    assert {c for c, _ in scope.scale_log} == {1, 2}
    assert scope.scales[1] == 5.0 and scope.scales[2] == 0.002, (scope.log[-6:], run.err)
    assert scope.timebase == 0.05
    # The timebase followed the frequency: 4 periods across the screen.
    assert len(set(scope.timebase_log)) > 3
    assert len(run.out.splitlines()) == 41


def test_the_svg_is_well_formed_with_both_curves_and_the_marker(line, gen, work):
    scope, address = emulator("rigol", gen.out)
    try:
        run = response(line, work, address, "--from", 10, "--to", "100k", "--per-decade", 10, "--settle", 10,
                       "--average", 3, "--svg", work / "bode.svg")
    finally:
        scope.stop()
    assert run.code == 0, run.err
    root = ET.parse(work / "bode.svg").getroot()
    assert root.tag == SVG + "svg"
    paths = {p.get("class"): p.get("d") for p in root.iter(SVG + "path")}
    for name in ("gain", "phase"):
        assert paths[name].startswith("M") and paths[name].count("L") == 40, paths
    texts = [t.text for t in root.iter(SVG + "text")]
    assert "Gain (dB)" in texts and "Frequency (Hz)" in texts and "Phase (\u00b0)" in texts
    assert any(t and t.startswith("-3 dB at ") for t in texts), texts
    assert [g for g in root.iter(SVG + "g") if g.get("class") == "minus3db"]
    pictures = os.environ.get("WAVEDESK_E2E_SCREENSHOTS")
    if pictures:  # the README's picture: docs/response-rc-lowpass.svg
        shutil.copyfile(work / "bode.svg", Path(pictures) / "response-rc-lowpass.svg")


def test_an_invalid_reading_is_a_gap_in_the_csv_and_the_plot(line, gen, work):
    scope, address = emulator("keysight", gen.out, invalid_vout_hz=[1000], invalid_phase_hz=[100])
    try:
        run = response(line, work, address, "--from", 10, "--to", "100k", "--per-decade", 1, "--settle", 10,
                       "--csv", work / "r.csv", "--svg", work / "r.svg", "--json")
    finally:
        scope.stop()
    assert run.code == 0, run.err
    table = {round(float(r["hz"])): r for r in rows(work / "r.csv")}
    assert table[1000]["vout_vpp"] == "" and table[1000]["gain_db"] == "" and table[1000]["phase_deg"] != ""
    assert table[100]["phase_deg"] == "" and table[100]["gain_db"] != ""
    assert "at 1000.000164 Hz the scope gave no valid output amplitude: a gap in the results" in run.err
    assert "no valid phase" in run.err
    objects = [json.loads(l) for l in run.out.splitlines()]
    assert objects[2]["hz"] == 1000.000164 and objects[2]["vout_vpp"] is None and objects[2]["gain_db"] is None
    assert objects[-1] == {"end": "done", "points": 5, "of": 5, "exit": 0}
    root = ET.parse(work / "r.svg").getroot()
    paths = {p.get("class"): p.get("d") for p in root.iter(SVG + "path")}
    assert paths["gain"].count("M") == 2 and paths["phase"].count("M") == 2, paths


def test_ctrl_c_ends_after_the_point_in_flight_writes_what_there_is_and_puts_the_scope_back(line, gen, work):
    scope, address = emulator("rigol", gen.out, scales={1: 1.0, 2: 0.01})
    process = subprocess.Popen(
        [str(native_sender()), "--port", str(line.app), "response", "--scope", address, "--from", "100", "--to",
         "10k", "--points", "30", "--settle", "150", "--csv", str(work / "r.csv"), "--svg", str(work / "r.svg")],
        cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        wait_until(lambda: scope.queries("RPHASE") >= 3, 30, "three points measured")
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=30)
    finally:
        process.kill()
        scope.stop()  # once it has done what the sender sent
    assert process.returncode == 130, err
    measured = len(out.decode().splitlines())
    assert 3 <= measured < 30
    assert f"stopped after {measured} of 30 points" in err.decode()
    assert len(rows(work / "r.csv")) == measured
    ET.parse(work / "r.svg")
    assert not list(work.glob("*.part"))
    assert scope.scales[1] == 1.0 and scope.scales[2] == 0.01 and scope.timebase == 1e-3
    assert len(gen.frames()) == measured, "no frame after the stop"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def test_an_unreachable_scope_fails_before_any_frame_and_writes_nothing(line, gen, work):
    address = f"127.0.0.1:{free_port()}"
    run = response(line, work, address, "--from", 100, "--to", "1k", "--csv", work / "r.csv")
    assert run.code == 1
    assert f"cannot reach the scope at {address}: Connection refused" in run.err
    assert not (work / "r.csv").exists()
    time.sleep(0.2)
    assert gen.received_nothing()


def test_a_scope_that_vanishes_mid_sweep_ends_it_with_what_was_measured(line, gen, work):
    scope, address = emulator("rigol", gen.out, vanish_after_phases=3)
    try:
        run = response(line, work, address, "--from", 100, "--to", "10k", "--points", 10, "--settle", 10,
                       "--csv", work / "r.csv")
    finally:
        scope.stop()
    assert run.code == 1
    assert f"the scope at {address} failed after 3 of 10 points: ':MEASure:ITEM? RPHase,CHANnel1,CHANnel2': " \
           "the scope closed the connection" in run.err, run.err
    assert "the scope's timebase and scales could not be put back: the link to the scope is lost" in run.err
    assert len(rows(work / "r.csv")) == 3


def test_a_live_line_on_a_terminal_and_none_in_a_pipe(line, gen, work):
    scope, address = emulator("rigol", gen.out)
    master, slave = pty.openpty()
    try:
        process = subprocess.Popen(
            [str(native_sender()), "--port", str(line.app), "response", "--scope", address, "--from", "100",
             "--to", "1k", "--points", "4", "--settle", "10"],
            cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=slave)
        os.close(slave)
        out, _ = process.communicate(timeout=60)
        seen = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
    finally:
        os.close(master)
        scope.stop()
    assert process.returncode == 0
    text = seen.decode()
    assert "\rpoint 1 of 4: 99.9998 Hz, gain " in text and "\rpoint 4 of 4: 1000 Hz, gain " in text, repr(text)
    assert "point" not in out.decode().replace("n=", ""), "the live line goes to the terminal only"
    run = response(line, work, address, "--from", 100, "--to", "1k", "--points", 4, "--settle", 10)
    assert "point " not in run.err, "no live line when stderr is no terminal"


def test_the_linux_build_says_visa_resources_are_for_windows(line, gen, work):
    run = response(line, work, "TCPIP0::127.0.0.1::5025::SOCKET", "--from", 100, "--to", "1k")
    assert run.code == 1
    assert "VISA resources are for the Windows build; here give HOST:PORT or /dev/usbtmc0" in run.err
    assert gen.received_nothing()


def test_a_silent_scope_is_named_after_the_timeout(line, gen, work):
    scope, address = emulator("rigol", gen.out, silent=True)
    try:
        started = time.monotonic()
        run = response(line, work, address, "--from", 100, "--to", "1k")
        took = time.monotonic() - started
    finally:
        scope.stop()
    assert run.code == 1
    assert f"the scope at {address} did not answer '*IDN?': no answer within 5000 ms" in run.err
    assert 4.5 < took < 15


def test_an_unknown_idn_needs_a_family_and_a_family_file_adds_one(line, gen, work):
    scope, address = emulator("rigol", gen.out, idn="ACME INSTRUMENTS,DSO-7,1,1.0")
    try:
        run = response(line, work, address, "--from", 100, "--to", "1k")
        assert run.code == 1
        assert "answers *IDN? with 'ACME INSTRUMENTS,DSO-7,1,1.0', which names no family known here " \
               "(rigol, siglent, keysight): give --family NAME or --family-file FILE" in run.err
        assert gen.received_nothing()
        (work / "acme.txt").write_text(
            "# An Acme speaking Rigol's dialect\nname = acme\nidn = ACME\n"
            "vpp = :MEASure:ITEM? VPP,CHANnel{ch}\nphase = :MEASure:ITEM? RPHase,CHANnel{in},CHANnel{out}\n"
            "scale = :CHANnel{ch}:SCALe?\nset_scale = :CHANnel{ch}:SCALe {value}\n"
            "timebase = :TIMebase:MAIN:SCALe?\nset_timebase = :TIMebase:MAIN:SCALe {value}\n"
            "invalid = 9.9E37\ndivisions = 8 12\n")
        run = response(line, work, address, "--from", 100, "--to", "1k", "--points", 3, "--settle", 10,
                       "--family-file", work / "acme.txt", "--csv", work / "r.csv")
        assert run.code == 0, run.err
        assert "family acme" in run.err
        check_against_circuit(rows(work / "r.csv"))
    finally:
        scope.stop()


@pytest.mark.parametrize("args, message", [
    (["--lin", "--per-decade", "3"], "--lin spaces --points evenly; --per-decade is always logarithmic"),
    (["--points", "3", "--to", "3000M"], "--to 3000000000 Hz is out of range"),
    (["--family", "tek"], "--family 'tek' is none of rigol, siglent, keysight"),
    (["--family-file", "/nonexistent/f.txt"], "cannot read --family-file /nonexistent/f.txt"),
])
def test_bad_input_is_refused_with_exit_2_before_anything_is_opened(args, message, line, gen, work):
    scope, address = emulator("rigol", gen.out)
    try:
        run = response(line, work, address, "--from", 100, "--to", "1k", *args)
    finally:
        scope.stop()
    assert run.code == 2, run.err
    assert message in run.err
    assert scope.log == [], "the scope was never reached"
    assert gen.received_nothing()


def test_a_usbtmc_device_file_is_read_a_message_at_a_time(line, gen, work):
    """A pty stands in for /dev/usbtmc0 (no USB scope here): the same writes
    and reads as on the kernel's driver."""
    scope = ScopeEmulator("keysight", gen.out, circuit=CIRCUIT, scales={1: 0.5, 2: 0.01})
    path = scope.serve_pty()
    try:
        run = response(line, work, path, "--from", 100, "--to", "10k", "--points", 5, "--settle", 10,
                       "--csv", work / "r.csv")
    finally:
        time.sleep(0.2)
        scope.stop()
    assert run.code == 0, run.err
    assert f"at {path}, family keysight" in run.err
    assert f"at {path}, family keysight, over USBTMC" in run.err
    check_against_circuit(rows(work / "r.csv"))
    assert scope.scales[2] == 0.01


def test_vxi11_reaches_the_scope_through_its_portmapper(line, gen, work):
    host, reason = free_loopback_for_port_111()
    if host is None:
        pytest.skip(f"port 111 cannot be bound here ({reason}): VXI-11 is not tried")
    # Nothing on port 111 yet: the portmapper is named.
    run = response(line, work, host, "--from", 100, "--to", "1k")
    assert run.code == 1
    assert f"cannot reach the scope at {host}: its portmapper (port 111): Connection refused" in run.err
    scope = ScopeEmulator("siglent", gen.out, circuit=CIRCUIT, scales={1: 0.5, 2: 0.005})
    scope.serve_vxi11(host)
    try:
        for address in (host, f"vxi11://{host}"):
            run = response(line, work, address, "--from", 100, "--to", "10k", "--points", 5, "--settle", 10,
                           "--csv", work / "r.csv")
            assert run.code == 0, run.err
            assert f"at {address}, family siglent, over VXI-11" in run.err
            check_against_circuit(rows(work / "r.csv"))
    finally:
        scope.stop()
    assert scope.scales[2] == 0.005, "put back over VXI-11 too"
