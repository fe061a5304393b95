"""An oscilloscope for the tests of `wavedesk-send response`, written from
the makers' public programming guides (the command texts of the RIGOL
MSO1000Z/DS1000Z Programming Guide, the SIGLENT SDS Series Programming Guide
and the Keysight InfiniiVision Programmer's Guides, with each family's
answer format and its "no valid measurement"). Its two probes sit on a
simulated RC low-pass driven by the virtual generator: the frequency is the
last frame `wavedesk-vgen` decoded for the generator's channel (read from
vgen's --out file at each measurement). Noise of a thousandth of the screen,
traces clipped at the screen's edge when the volts per division are too
small (Keysight and Siglent then call the reading invalid), invalid readings
at frequencies of the test's choosing. Served on a raw SCPI socket (one line
a command) and on VXI-11 (portmapper and core channel, from RFC 5531 / 1833
and the VXI-11 standard of the VXIbus Consortium).

Run alone, from tests/e2e: python3 -m harness.scope_emulator --family rigol --frames vgen.out
[--listen 127.0.0.1:5555]
"""
import argparse
import math
import os
import random
import re
import socket
import struct
import threading
import time
import tty
from pathlib import Path

from .onc_rpc import (CORE, CREATE_LINK, DESTROY_LINK, DEVICE_READ, DEVICE_WRITE, GETPORT, IO_TIMEOUT, NO_ERROR,
                      OPERATION_NOT_SUPPORTED, PORTMAPPER, PROG_UNAVAIL, REASON_END, opaque, parse_call,
                      read_record, record, rpc_reply, words)

FRAME = re.compile(r"^frame ch=(\d) word=\d+ bytes=[0-9A-F ]+ out=([0-9.]+) Hz")

IDN = {
    "rigol": "RIGOL TECHNOLOGIES,DS1104Z,DS1ZA000000001,00.04.05.SP2",
    "siglent": "Siglent Technologies,SDS1104X-E,SDSMMEBD000001,8.2.6.1.37R9",
    "keysight": "KEYSIGHT TECHNOLOGIES,DSO-X 1102G,CN00000001,01.20.2019061038",
}
HORIZONTAL_DIVISIONS = {"rigol": 12, "siglent": 10, "keysight": 10}
VERTICAL_DIVISIONS = 8
INVALID = {"rigol": "9.9E37", "siglent": "****", "keysight": "+9.90000E+37"}


class RcLowPass:
    def __init__(self, corner_hz=1000.0, vin_vpp=2.0):
        self.corner_hz, self.vin_vpp = corner_hz, vin_vpp

    def vout(self, hz):
        return self.vin_vpp / math.sqrt(1 + (hz / self.corner_hz) ** 2)

    def gain_db(self, hz):
        return 20 * math.log10(self.vout(hz) / self.vin_vpp)

    def phase_deg(self, hz):
        """The output's phase against the input: a lag is negative."""
        return -math.degrees(math.atan(hz / self.corner_hz))


class ScopeEmulator:
    def __init__(self, family, frames: Path, *, channel=1, circuit=None, scales=None, timebase=1e-3,
                 invalid_vout_hz=(), invalid_phase_hz=(), silent=False, idn=None, noise=5e-4, seed=1,
                 answer_delay=0.0, vanish_after_phases=None):
        # vgen's --out file, or a function giving the generator's frequency.
        self.family, self.channel = family, channel
        self.frames = frames if callable(frames) else Path(frames)
        self.circuit = circuit or RcLowPass()
        self.scales = dict(scales or {1: 0.5, 2: 0.5, 3: 1.0, 4: 1.0})
        self.timebase = timebase
        self.invalid_vout_hz, self.invalid_phase_hz = list(invalid_vout_hz), list(invalid_phase_hz)
        self.silent, self.idn = silent, idn or IDN[family]
        self.noise, self.random = noise, random.Random(seed)
        self.answer_delay = answer_delay
        self.vanish_after_phases = vanish_after_phases  # the raw socket closes after this many phase readings
        self.log = []           # every command and query, in order
        self.log_times = []     # time.perf_counter() as each arrived
        self.scale_log = []     # (channel, volts per division) set
        self.timebase_log = []
        self.lock = threading.Lock()
        self.servers = []
        self.stopping = False
        self.connections = 0    # clients being served

    # ---- the instrument -------------------------------------------------
    def hz(self):
        if callable(self.frames):
            return self.frames()
        hz = 0.0
        try:
            for line in self.frames.read_text().splitlines():
                m = FRAME.match(line)
                if m and int(m.group(1)) == self.channel:
                    hz = float(m.group(2))
        except FileNotFoundError:
            pass
        return hz

    @staticmethod
    def _near(hz, marks):
        return any(abs(hz - m) <= 0.005 * m for m in marks)

    def _vpp(self, channel):
        hz = self.hz()
        true = self.circuit.vin_vpp if channel == 1 else self.circuit.vout(hz)
        if channel != 1 and self._near(hz, self.invalid_vout_hz):
            return None
        screen = VERTICAL_DIVISIONS * self.scales[channel]
        if true > screen:
            return screen if self.family == "rigol" else None  # rigol measures the screen's height
        return max(0.0, true + self.random.gauss(0, self.noise * screen))

    def _phase(self):
        hz = self.hz()
        if hz <= 0 or self._near(hz, self.invalid_phase_hz):
            return None
        # Source 2 against source 1, positive when it lags, as all three guides define it.
        return -self.circuit.phase_deg(hz) + self.random.gauss(0, 0.2)

    def _number(self, value, unit=""):
        if value is None:
            return INVALID[self.family]
        if self.family == "keysight":
            return f"{value:+.5E}"
        if self.family == "siglent":
            return f"{value:.3E}{unit}"
        return f"{value:.6e}"

    def handle(self, line):
        """The answer to one command line, or None for a command."""
        text = line.strip()
        with self.lock:
            self.log.append(text)
            self.log_times.append(time.perf_counter())
            upper = text.upper()
            if upper == "*IDN?":
                return self.idn
            f = self.family
            if f == "rigol":
                m = re.fullmatch(r":MEAS(?:URE)?:ITEM\? VPP,CHAN(?:NEL)?(\d)", upper)
                if m:
                    return self._number(self._vpp(int(m.group(1))))
                m = re.fullmatch(r":MEAS(?:URE)?:ITEM\? RPH(?:ASE)?,CHAN(?:NEL)?(\d),CHAN(?:NEL)?(\d)", upper)
                if m:
                    return self._number(self._phase())
                m = re.fullmatch(r":CHAN(?:NEL)?(\d):SCAL(?:E)?(\?| (\S+))", upper)
                if m:
                    return self._scale(int(m.group(1)), m.group(3))
                m = re.fullmatch(r":TIM(?:EBASE)?(?::MAIN)?:SCAL(?:E)?(\?| (\S+))", upper)
                if m:
                    return self._timebase(m.group(2))
            elif f == "keysight":
                m = re.fullmatch(r":MEAS(?:URE)?:VPP\? CHAN(?:NEL)?(\d)", upper)
                if m:
                    return self._number(self._vpp(int(m.group(1))))
                m = re.fullmatch(r":MEAS(?:URE)?:PHAS(?:E)?\? CHAN(?:NEL)?(\d),CHAN(?:NEL)?(\d)", upper)
                if m:
                    return self._number(self._phase())
                m = re.fullmatch(r":CHAN(?:NEL)?(\d):SCAL(?:E)?(\?| (\S+))", upper)
                if m:
                    return self._scale(int(m.group(1)), m.group(3))
                m = re.fullmatch(r":TIM(?:EBASE)?:SCAL(?:E)?(\?| (\S+))", upper)
                if m:
                    return self._timebase(m.group(2))
            elif f == "siglent":
                m = re.fullmatch(r"C(\d):PAVA\? PKPK", upper)
                if m:
                    return f"C{m.group(1)}:PAVA PKPK," + self._number(self._vpp(int(m.group(1))), "V")
                m = re.fullmatch(r"C(\d)-C(\d):MEAD\? PHA", upper)
                if m:
                    return f"C{m.group(1)}-C{m.group(2)}:MEAD PHA," + self._number(self._phase())
                m = re.fullmatch(r"C(\d):VDIV(\?| (\S+))", upper)
                if m:
                    answer = self._scale(int(m.group(1)), m.group(3))
                    return None if answer is None else f"C{m.group(1)}:VDIV {answer}V"
                m = re.fullmatch(r"TDIV(\?| (\S+))", upper)
                if m:
                    answer = self._timebase(m.group(2))
                    return None if answer is None else f"TDIV {answer}S"
            self.log.append(f"(not understood: {text})")
            self.log_times.append(time.perf_counter())
            return None if "?" not in text else "unknown"

    def _scale(self, channel, value):
        if value is None:
            return f"{self.scales[channel]:.6E}" if self.family != "siglent" else f"{self.scales[channel]:.3E}"
        self.scales[channel] = float(value)
        self.scale_log.append((channel, float(value)))
        return None

    def _timebase(self, value):
        if value is None:
            return f"{self.timebase:.6E}" if self.family != "siglent" else f"{self.timebase:.3E}"
        self.timebase = float(value)
        self.timebase_log.append(float(value))
        return None

    def queries(self, word):
        with self.lock:
            return sum(1 for line in self.log if word in line.upper())

    # ---- the raw socket ---------------------------------------------------
    def serve_raw(self, host="127.0.0.1", port=0):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind((host, port))
        listener.listen(4)
        self.servers.append(listener)
        threading.Thread(target=self._accept, args=(listener, self._raw_client), daemon=True).start()
        return listener.getsockname()

    def _accept(self, listener, serve):
        while not self.stopping:
            try:
                client, _ = listener.accept()
            except OSError:
                return
            with self.lock:
                self.connections += 1
            threading.Thread(target=self._serve_one, args=(serve, client), daemon=True).start()

    def _serve_one(self, serve, client):
        try:
            serve(client)
        finally:
            with self.lock:
                self.connections -= 1

    def wait_idle(self, timeout=5):
        """Until every client has gone and all it sent is done."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                if self.connections == 0:
                    return
            time.sleep(0.01)
        raise TimeoutError("the scope emulator still serves a client")

    def _raw_client(self, client):
        pending = b""
        with client:
            while True:
                try:
                    data = client.recv(4096)
                except OSError:
                    return
                if not data:
                    return
                pending += data
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    if self.silent:
                        continue
                    answer = self.handle(line.decode("ascii", "replace"))
                    if self.vanish_after_phases is not None and self.queries("PHA") > self.vanish_after_phases:
                        return  # the scope went away (unplugged, switched off)
                    if answer is not None:
                        if self.answer_delay:
                            time.sleep(self.answer_delay)
                        client.sendall(answer.encode("ascii") + b"\n")

    # ---- a pty in place of a USBTMC device file -----------------------------
    def serve_pty(self):
        """A pty whose other end is this scope: the path a program opens as it
        would open /dev/usbtmc0 (a write a command, a read an answer)."""
        master, slave = os.openpty()
        tty.setraw(slave)
        path = os.ttyname(slave)
        self._pty = (master, slave)

        def serve():
            pending = b""
            while not self.stopping:
                try:
                    data = os.read(master, 4096)
                except OSError:
                    return
                pending += data
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    answer = None if self.silent else self.handle(line.decode("ascii", "replace"))
                    if answer is not None:
                        os.write(master, answer.encode("ascii") + b"\n")

        threading.Thread(target=serve, daemon=True).start()
        return path

    # ---- VXI-11 -----------------------------------------------------------
    def serve_vxi11(self, host):
        """The portmapper on HOST:111 (TCP) and a core channel on a port of
        its own; returns the core channel's port."""
        core = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        core.bind((host, 0))
        core.listen(4)
        mapper = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        mapper.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        mapper.bind((host, 111))
        mapper.listen(4)
        self.servers += [core, mapper]
        core_port = core.getsockname()[1]
        threading.Thread(target=self._accept, args=(mapper, lambda c: self._rpc_client(c, core_port)),
                         daemon=True).start()
        threading.Thread(target=self._accept, args=(core, lambda c: self._rpc_client(c, core_port)),
                         daemon=True).start()
        return core_port

    def _rpc_client(self, client, core_port):
        answers = {}  # link id -> pending answer bytes
        with client:
            while True:
                try:
                    message = read_record(client, timeout=None)
                except OSError:
                    return
                if message is None:
                    return
                client.sendall(record(self._rpc(message, core_port, answers)))

    def _rpc(self, message, core_port, answers):
        xid, program, _version, procedure, args = parse_call(message)
        if program == PORTMAPPER and procedure == GETPORT:
            asked = struct.unpack(">I", args[:4])[0]
            return rpc_reply(xid, words(core_port if asked == CORE else 0))
        if program != CORE:
            return rpc_reply(xid, status=PROG_UNAVAIL)
        if procedure == CREATE_LINK:
            return rpc_reply(xid, words(NO_ERROR, 1, 0, 1024))  # error, link id, abort port, max receive size
        if procedure == DEVICE_WRITE:
            _link, _timeout, _lock, _flags, length = struct.unpack(">5I", args[:20])
            data = args[20:20 + length].decode("ascii", "replace")
            if not self.silent:
                for line in data.splitlines():
                    answer = self.handle(line)
                    if answer is not None:
                        answers[1] = (answer + "\n").encode("ascii")
            return rpc_reply(xid, words(NO_ERROR, length))
        if procedure == DEVICE_READ:
            if self.silent or 1 not in answers:
                return rpc_reply(xid, words(IO_TIMEOUT, 0) + opaque(b""))
            data = answers.pop(1)
            if self.answer_delay:
                time.sleep(self.answer_delay)
            return rpc_reply(xid, words(NO_ERROR, REASON_END) + opaque(data))
        if procedure == DESTROY_LINK:
            return rpc_reply(xid, words(NO_ERROR))
        return rpc_reply(xid, words(OPERATION_NOT_SUPPORTED))

    def stop(self):
        try:
            self.wait_idle()
        except TimeoutError:
            pass
        self.stopping = True
        for fd in getattr(self, "_pty", ()):
            os.close(fd)
        for s in self.servers:
            try:
                s.close()
            except OSError:
                pass


def last_frame_hz(data: bytes, channel=1, step=20_000_000 / 10 / 2**32):
    """The frequency of the last whole frame for `channel` in the bytes that
    reached the generator's end of the line (the default settings' step)."""
    command = 3 if channel == 1 else 5
    hz = 0.0
    for at in range(0, len(data) - len(data) % 5, 5):
        if data[at] == command:
            hz = int.from_bytes(data[at + 1:at + 5], "little") * step
    return hz


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--family", choices=sorted(IDN), required=True)
    parser.add_argument("--frames", required=True, help="wavedesk-vgen's --out file")
    parser.add_argument("--listen", default="127.0.0.1:5555")
    parser.add_argument("--vxi11", metavar="HOST", help="serve VXI-11 on HOST's port 111 too")
    parser.add_argument("--corner", type=float, default=1000.0)
    args = parser.parse_args()
    host, port = args.listen.rsplit(":", 1)
    scope = ScopeEmulator(args.family, Path(args.frames), circuit=RcLowPass(args.corner))
    print("raw socket on %s:%d" % scope.serve_raw(host, int(port)), flush=True)
    if args.vxi11:
        print(f"VXI-11 on {args.vxi11}:111, core channel on port {scope.serve_vxi11(args.vxi11)}", flush=True)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        scope.stop()


if __name__ == "__main__":
    main()
