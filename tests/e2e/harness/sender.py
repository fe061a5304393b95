"""wavedesk-send, the command-line sender: where its two builds are, how to
run the native one, and the panel's own cases of what reaches the line."""
import dataclasses
import os
import shutil
import subprocess
from pathlib import Path

from .panel_texts import DEFAULT_SETTINGS

REPO = Path(__file__).resolve().parents[3]

RUN_TIMEOUT = 30


def native_sender():
    return Path(os.environ.get("WAVEDESK_SEND", REPO / "build" / "host" / "wavedesk-send"))


def win32_sender():
    return Path(os.environ.get("WAVEDESK_SEND_EXE", REPO / "build" / "win32" / "wavedesk-send.exe"))


def win32_sender_in(folder: Path):
    """A copy of wavedesk-send.exe in a folder of the test's: the Windows
    build reads the wavedesk.ini beside itself where its current folder has
    none, and the build folder's must not count."""
    folder.mkdir(parents=True, exist_ok=True)
    copy = folder / win32_sender().name
    shutil.copyfile(win32_sender(), copy)
    return copy


# The sender's help: the short page of --help, then each command's own.
HELP_PAGES = ("", "set", "sweep", "list", "serve", "response")


def help_command(page, program=None):
    """The command line that shows a help page."""
    return [str(program or native_sender()), *([page] if page else []), "--help"]


@dataclasses.dataclass
class Run:
    code: int
    out: str
    err: str

    @property
    def lines(self):
        return self.out.splitlines()


def run_native(args, *, cwd, timeout=RUN_TIMEOUT, raw=False, env=None):
    """Runs the native sender with `args` (with raw, `args` is the whole
    command line, for a wrapper such as setpriv); env: the whole environment."""
    command = [*map(str, args)] if raw else [str(native_sender()), *map(str, args)]
    done = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout, env=env)
    return Run(done.returncode, done.stdout.decode(), done.stderr.decode())


@dataclasses.dataclass(frozen=True)
class FrameCase:
    """The panel sent `frame` (hex) on `channel` with `text` in its field and
    the settings file `settings` (None: no file, the defaults)."""
    name: str
    settings: bytes
    channel: int
    text: str
    frame: str


def _field_values(settings):
    values = {1: "1000", 2: "2000"}
    for line in (settings or DEFAULT_SETTINGS).decode("ascii").splitlines():
        key, _, value = line.partition("=")
        for channel in (1, 2):
            if key.strip().lower() == f"curfreq{channel}":
                values[channel] = value.strip()
    return values


def panel_frame_cases(sessions):
    """Every frame of the panel's session table (test_channel_actions), with
    the field text it was sent from: the stored value at start, then what was
    typed or pasted, then what the panel showed after an action."""
    cases = []
    for name, session in sessions.items():
        fields = _field_values(session.before)
        for number, step in enumerate(session.steps, 1):
            kind, *args = step.do
            if kind in ("type", "paste"):
                fields[args[0]] = args[1]
            elif step.sends:
                channel = {"03": 1, "05": 2}[step.sends[:2]]
                cases.append(FrameCase(f"{name}-{number}", session.before, channel, fields[channel], step.sends))
            for channel, text in step.shows:
                fields[channel] = text
    return cases
