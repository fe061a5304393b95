"""The measurements under Wine: the panel and its Win32 baselines, run in turn
in one Wine environment of the end-to-end harness (prefix, Xvfb, virtual
desktop), with a pty pair of the benchmark's own as COM1."""
import itertools
import json
import math
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from harness import win32_helpers  # noqa: E402
from harness.controls import Control  # noqa: E402
from harness.inspector import Inspector  # noqa: E402
from harness.panel_texts import DEFAULT_SETTINGS, MAIN_TITLE_PART  # noqa: E402
from harness.processes import command_name, processes_of_prefix  # noqa: E402
from harness.wine_session import WineSession, windows_path  # noqa: E402

from gen_end import GenEnd  # noqa: E402
from proc_stats import cpu_sample  # noqa: E402
from xtest_input import XTestMouse  # noqa: E402

# What the panel sends for channel 1 at 1000 Hz with the default settings, and
# what the sender baseline sends.
FRAME_1000_HZ = bytes([0x03, 0x9C, 0xC4, 0x20, 0x00])

SENDER_TITLE = "minimal sender"
WINDOW_TIMEOUT = 20
PARK_POINT = (1023, 767)

HOLD_S = 0.05          # between press and release of a click
SETTLE_S = 0.2         # after the pointer reaches the button, before the press
AFTER_FRAME_S = 0.8    # CPU is watched this long after each frame (the drain bound is below it)
QUIET_AFTER_S = 3.0    # CPU is watched this long after the last frame


class BenchError(RuntimeError):
    """A measurement could not be made."""


class WineBench:
    def __init__(self, root: Path, win32_dir: Path):
        self.root = root
        bench_dir = win32_dir / "bench"
        self.programs = {
            "wavedesk": win32_dir / "wavedesk.exe",
            "minimal_window": bench_dir / "minimal_window.exe",
            "minimal_sender": bench_dir / "minimal_sender.exe",
            "minimal_controls": bench_dir / "minimal_controls.exe",
        }
        self.watch_exe = bench_dir / "startup_watch.exe"
        self.steps_exe = bench_dir / "startup_steps.exe"
        for path in [*self.programs.values(), self.watch_exe, self.steps_exe]:
            if not path.is_file():
                raise BenchError(f"{path} is missing: build the win32 tree")
        helpers = win32_helpers.locate([win32_dir], root / "helpers")
        self.session = WineSession(root, self.programs["wavedesk"], helpers)
        self.inspector = Inspector(self.session, helpers["wavedesk-inspect"], root / "inspector")
        self.panel_dir = root / "work" / "panel"        # the panel's wavedesk.ini, left unwritten
        self.baseline_dir = root / "work" / "baseline"
        self.gen = None
        self.mouse = None
        self._numbers = itertools.count()

    def start(self):
        self.session.start()
        # COM1 goes to a line of our own instead of the harness's socat pair.
        self.session.gen.close()
        self.session.gen = None
        self.gen = GenEnd()
        self.gen.connect(self.session.ports.unix_path("COM1"))
        self.mouse = XTestMouse(self.session.screen.display)
        self.panel_dir.mkdir(parents=True)
        self.baseline_dir.mkdir(parents=True)
        (self.panel_dir / "wavedesk.ini").write_bytes(DEFAULT_SETTINGS)
        return self

    def stop(self):
        if self.mouse is not None:
            self.mouse.close()
        if self.gen is not None:
            self.gen.close()
        self.session.stop()

    def _cwd(self, name):
        return self.panel_dir if name == "wavedesk" else self.baseline_dir

    def _out(self, stem):
        return self.root / "out" / f"{stem}-{next(self._numbers)}"

    # ---- start-up ----------------------------------------------------------

    def _watch(self, name):
        out = self._out(f"watch-{name}")
        out.parent.mkdir(exist_ok=True)
        code, text = self.session.run(self.watch_exe, [windows_path(self.programs[name]), str(WINDOW_TIMEOUT)],
                                      cwd=self._cwd(name), out_path=out, timeout=WINDOW_TIMEOUT + 30)
        try:
            result = json.loads(text)
        except json.JSONDecodeError:
            raise BenchError(f"startup_watch gave no JSON for {name} (code {code}): {text!r}") from None
        if not result.get("ok") or result.get("exit_code") != 0:
            raise BenchError(f"start of {name} failed: {result}")
        if result["client"] != [450, 292]:
            raise BenchError(f"{name} showed a window of client size {result['client']}, not 450x292")
        return result

    def startup(self, names, runs, warmup):
        """{name: [watch results]}; the programs take turns, in an order that
        flips every round, after `warmup` unrecorded rounds."""
        self.mouse.move(*PARK_POINT)
        samples = {name: [] for name in names}
        for round_number in range(warmup + runs):
            order = names if round_number % 2 == 0 else names[::-1]
            for name in order:
                result = self._watch(name)
                if round_number >= warmup:
                    samples[name].append(result)
        return samples

    def startup_steps(self, runs, warmup):
        """[[{step, ms}]]: the panel's own start-up steps, timed inside it."""
        runs_steps = []
        for number in range(warmup + runs):
            out = self._out("steps").with_suffix(".json")
            out.parent.mkdir(exist_ok=True)
            self.session.run(self.steps_exe, [windows_path(out)], cwd=self.panel_dir, out_path=out.with_suffix(".log"),
                             timeout=WINDOW_TIMEOUT + 10)
            if not out.is_file():
                raise BenchError("startup_steps wrote no result")
            if number >= warmup:
                runs_steps.append(json.loads(out.read_text())["steps"])
        return runs_steps

    # ---- running one program -----------------------------------------------

    def _spawn(self, name, args=()):
        log = self._out(f"run-{name}").with_suffix(".log")
        log.parent.mkdir(exist_ok=True)
        process = self.session.spawn(self.programs[name], args, cwd=self._cwd(name), log_path=log)
        title = MAIN_TITLE_PART if name == "wavedesk" else name.replace("_", " ")
        window = self.inspector.wait_window(title, WINDOW_TIMEOUT)
        if window is None:
            process.kill()
            raise BenchError(f"{name} showed no window within {WINDOW_TIMEOUT} s")
        # `wine PROGRAM` becomes the program's process; its name is the .exe's.
        if not (command_name(process.pid) or "").startswith(self.programs[name].name[:15]):
            process.kill()
            raise BenchError(f"pid {process.pid} runs {command_name(process.pid)!r}, not {name}")
        return process, window

    def _close(self, process, window):
        self.inspector.close_hwnd(window.hwnd)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(5)
            raise BenchError("a program did not end on WM_CLOSE") from None

    def _wineserver_pid(self):
        pids = processes_of_prefix(self.session.prefix, "wineserver")
        if len(pids) != 1:
            raise BenchError(f"expected one wineserver of the prefix, found {pids}")
        return pids[0]

    # ---- click to frame ----------------------------------------------------

    def _click_to_frame(self, pids, point):
        """One click: (ms from the release to the fifth byte, CPU ms of each of
        `pids` in the AFTER_FRAME_S after that byte). The pointer leaves the
        button right after the frame: a version 6 button under the pointer
        costs Wine about 30 ms of CPU a second for its hot-tracking, which is
        neither the click's work nor the program's."""
        self.gen.drain()
        self.mouse.move(*point)
        time.sleep(SETTLE_S)
        self.mouse.press()
        time.sleep(HOLD_S)
        released = self.mouse.release()
        data, arrived = self.gen.wait_bytes(5)
        after_frame = [cpu_sample(pid) for pid in pids]
        self.mouse.move(*PARK_POINT)
        if arrived is None or data[:5] != FRAME_1000_HZ:
            raise BenchError(f"expected the frame {FRAME_1000_HZ.hex(' ')}, got {data.hex(' ')!r}")
        time.sleep(AFTER_FRAME_S)
        return (arrived - released) / 1e6, [(cpu_sample(pid) - before).run_ms for pid, before in zip(pids, after_frame)]

    def clicks(self, name, count):
        """Clicks on the set button of a fresh run of `name`: {latency_ms,
        cpu_after_ms, server_after_ms, quiet_cpu_ms, quiet_server_ms}."""
        self.mouse.move(*PARK_POINT)
        process, window = self._spawn(name, ["COM1"] if name == "minimal_sender" else [])
        try:
            pids = [process.pid, self._wineserver_pid()]
            point = window.control(Control.SetButton1).centre   # the sender baseline's button bears its number
            if name == "wavedesk":
                # Channel 1 on: that sends the frame once already.
                self.gen.drain()
                self.mouse.click(*window.control(Control.OnButton1).centre, hold=HOLD_S)
                data, arrived = self.gen.wait_bytes(5)
                if arrived is None:
                    raise BenchError(f"switching channel 1 on sent {data.hex(' ')!r}")
            run = {"latency_ms": [], "cpu_after_ms": [], "server_after_ms": [], "point": list(point)}
            for _ in range(count):
                ms, (cpu, server) = self._click_to_frame(pids, point)
                run["latency_ms"].append(ms)
                run["cpu_after_ms"].append(cpu)
                run["server_after_ms"].append(server)
            before = [cpu_sample(pid) for pid in pids]
            time.sleep(QUIET_AFTER_S)
            run["quiet_cpu_ms"], run["quiet_server_ms"] = [(cpu_sample(pid) - b).run_ms for pid, b in zip(pids, before)]
            return run
        finally:
            self.mouse.move(*PARK_POINT)
            self._close(process, window)

    def click_rounds(self, names, count, rounds=2):
        """The programs take turns in `rounds` rounds (order flipped each
        round), `count` clicks each in all."""
        per_round = math.ceil(count / rounds)
        keys = ("latency_ms", "cpu_after_ms", "server_after_ms", "quiet_cpu_ms", "quiet_server_ms")
        results = {name: {key: [] for key in keys} for name in names}
        for number in range(rounds):
            for name in (names if number % 2 == 0 else names[::-1]):
                run = self.clicks(name, per_round)
                for key in keys:
                    results[name][key] += run[key] if isinstance(run[key], list) else [run[key]]
                results[name]["point"] = run["point"]
        if len({tuple(r["point"]) for r in results.values()}) != 1:
            raise BenchError(f"the set buttons are not at one place: {results}")
        return results

    # ---- idle --------------------------------------------------------------

    def idle(self, name, seconds, settle=1.0):
        """CPU of the program and of the wineserver over `seconds` of waiting
        for events, with nothing else happening in the prefix."""
        self.mouse.move(*PARK_POINT)
        process, window = self._spawn(name)
        try:
            server = self._wineserver_pid()
            time.sleep(settle)
            program_before, server_before = cpu_sample(process.pid), cpu_sample(server)
            started = time.monotonic()
            time.sleep(seconds)
            program_after, server_after = cpu_sample(process.pid), cpu_sample(server)
            elapsed = time.monotonic() - started
            program, server_use = program_after - program_before, server_after - server_before
            return {"seconds": elapsed, "program_run_ms": program.run_ms, "program_ticks_ms": program.ticks_ms,
                    "program_switches": program.switches, "wineserver_run_ms": server_use.run_ms,
                    "wineserver_ticks_ms": server_use.ticks_ms, "wineserver_switches": server_use.switches}
        finally:
            self._close(process, window)
