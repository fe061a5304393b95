"""Fixtures of the end-to-end tests: one Wine environment per run (session),
and per test a fresh working directory, the serial line reset and drained."""
import itertools
import os
import re
import shutil
import signal
import tempfile
from pathlib import Path

import pytest

from harness import line_settings, win32_helpers
from harness.inspector import Inspector
from harness.panel import Panel
from harness.screenshots import take_screenshot
from harness.scpi_server import LISTENING, TEST_SERIAL
from harness.sender import win32_sender, win32_sender_in
from harness.util import HarnessError, kill_process, wait_until
from harness.wine_session import WineSession

REPO = Path(__file__).resolve().parents[2]

_failed = pytest.StashKey[bool]()
_session_root = pytest.StashKey[Path]()
_test_numbers = itertools.count(1)


def _interrupt(signum, frame):
    raise KeyboardInterrupt(f"signal {signum}")


def pytest_configure(config):
    # Ended by a signal, the run still takes down its Wine server, Xvfb and socat.
    for signum in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, _interrupt)
    # The sender reads the panel's wavedesk.ini in ~/wavedesk (or $WAVEDESK_DIR)
    # where a test's folder has none, and opens the port WAVEDESK_PORT names:
    # the user's own must not reach the tests, which set them where they test them.
    os.environ["WAVEDESK_DIR"] = str(Path(tempfile.gettempdir()) / f"wavedesk-e2e-no-panel-home-{os.getpid()}")
    os.environ.pop("WAVEDESK_PORT", None)
    for name in ("WAVEDESK_SERVE_IDLE_MS", "WAVEDESK_SERVE_PIECE_MS"):   # the idle rule's times, set where tested
        os.environ.pop(name, None)


def panel_exe():
    return Path(os.environ.get("WAVEDESK_EXE", REPO / "build" / "win32" / "wavedesk.exe")).resolve()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.failed:
        item.config.stash[_failed] = True
        item.stash[_failed] = True


def pytest_terminal_summary(terminalreporter, config):
    root = config.stash.get(_session_root, None)
    if root is not None and root.exists():
        terminalreporter.write_line(f"e2e: Wine prefix, logs and working directories kept in {root}")


@pytest.fixture(scope="session")
def wine_session(request):
    exe = panel_exe()
    if not exe.is_file():
        raise HarnessError(f"{exe} does not exist: build it (cmake --preset win32 && cmake --build "
                           f"--preset win32) or point WAVEDESK_EXE at it")
    base = os.environ.get("WAVEDESK_E2E_TMP")
    root = Path(tempfile.mkdtemp(prefix="wavedesk-e2e-", dir=base))
    request.config.stash[_session_root] = root
    helpers = win32_helpers.locate([exe.parent], REPO / "build" / "e2e" / "helpers")
    session = WineSession(root, exe, helpers)
    try:
        session.start()
        yield session
    finally:
        session.stop()
        keep = os.environ.get("WAVEDESK_E2E_KEEP") == "1" or request.config.stash.get(_failed, False)
        if not keep:
            shutil.rmtree(root, ignore_errors=True)


@pytest.fixture(scope="session")
def inspector(wine_session):
    return Inspector(wine_session, wine_session.helpers["wavedesk-inspect"], wine_session.root / "inspector")


@pytest.fixture
def gen(wine_session):
    """What reaches the generator's end of the line during this test."""
    wine_session.gen.drain()
    return wine_session.gen


@pytest.fixture
def app_line(wine_session):
    """The device on the panel's end of the line, with settings the panel must
    change and no waiting input."""
    device = wine_session.line.app_device()
    line_settings.unsettle_line(device)
    return device


@pytest.fixture
def panel(wine_session, inspector, gen, app_line, request):
    """A fresh working directory, COM1 wired to the generator and every other
    port absent, the mouse out of the way."""
    name = re.sub(r"[^A-Za-z0-9_.-]+", "_", request.node.name)[:100]
    stamp = f"{next(_test_numbers):03d}-{name}"
    wine_session.ports.reset()
    wine_session.input.park_mouse()
    panel = Panel(wine_session, wine_session.root / "work" / stamp, wine_session.logs / stamp, inspector)
    try:
        yield panel
    finally:
        if request.node.stash.get(_failed, False):
            try:
                take_screenshot(wine_session.screen.display, panel.scratch / "failure.png")
            except HarnessError:
                pass
        panel.cleanup()
        wine_session.ports.reset()


@pytest.fixture
def sender_exe():
    """The Windows build of wavedesk-send; the test fails where it is not built."""
    path = win32_sender()
    if not path.is_file():
        pytest.fail(f"{path} does not exist: build the win32 preset (scripts/build.sh win32)", pytrace=False)
    return path


@pytest.fixture
def wine_serve(panel, sender_exe):
    """start(ARGS, ready) runs `wavedesk-send.exe --port COM1 serve ARGS
    --serial TEST_SERIAL` (serial=None: none given) in the panel's folder and
    waits until it listens and
    ready(lines) holds; it gives (the process, the raw socket's port, a
    function of the lines so far). At the end each is stopped with Ctrl+C
    and must exit with 0."""
    started = []
    program = win32_sender_in(panel.scratch / "program")

    def start(args, ready, serial=TEST_SERIAL, beside=(), extra_env=None):
        # beside: libraries found before the system's (a program's folder is searched first).
        for library in beside:
            shutil.copyfile(library, program.parent / library.name)
        if not any(str(a).startswith("--http") or str(a) == "--no-http" for a in args):
            args = [*args, "--no-http"]   # port 80, which tests leave alone
        log = panel.scratch / f"serve-{len(started)}.log"
        serial_args = ["--serial", serial] if serial else []
        process = panel.session.spawn(program, ["--port", "COM1", "serve", *args, *serial_args], cwd=panel.workdir,
                                      log_path=log, extra_env=extra_env)
        started.append(process)

        def lines():
            return log.read_text(errors="replace").replace("\r\n", "\n").splitlines() if log.exists() else []

        def listening():
            return any(LISTENING.match(l) for l in lines()) and ready(lines())
        wait_until(lambda: process.poll() is not None or listening(), 30, "wavedesk-send.exe to listen")
        assert process.poll() is None and listening(), "\n".join(lines())
        port = int(next(LISTENING.match(l) for l in lines() if LISTENING.match(l)).group(2))
        return process, port, lines
    yield start
    for process in started:
        if process.poll() is None:
            process.send_signal(signal.SIGINT)   # Wine turns it into the console's Ctrl+C
            try:
                assert process.wait(15) == 0
            finally:
                kill_process(process)
