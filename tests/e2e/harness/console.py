"""A console program on a Windows console, as a user sees it: wavedesk-console
starts it on a console it shares with its starter (as cmd starts a program)
or on a console of its own (as a double-click in Explorer does), and reads
what the console's screen shows (the characters themselves, whatever code
page the console has)."""
import dataclasses
import itertools
import subprocess
from pathlib import Path

from .util import HarnessError
from .wine_session import windows_path

_reports = itertools.count(1)


@dataclasses.dataclass
class ConsoleRun:
    code: int                  # None when it had not ended by the time-out
    screen: str                # the screen's lines up to the cursor
    attached: bool             # own console: the helper looked at it (the program ran past the delay)
    waited_for_enter: bool     # own console: still running half a second after the text showed


def command_line(args):
    """A Windows command line that the C runtime's rules read back as `args`."""
    return subprocess.list2cmdline([str(a) for a in args])


# How long a program on a console of its own is left alone before the helper
# attaches to look: a program looks at its console's processes when it
# starts, and an onlooker there too soon would be one of them. Each delay is
# tried in turn while the program, seen too soon, shows no text to wait for.
OWN_CONSOLE_DELAYS_MS = (1000, 4000, 15000)


def run_on_console(session, helper: Path, args, *, scratch: Path, own_until=None, seconds=30, extra_env=None):
    """Runs `args` (a Windows program and its arguments) on a console it
    shares with its starter; with own_until, on one of its own, pressing Enter
    there once that text shows (where it never shows, until the program
    ends)."""
    scratch.mkdir(parents=True, exist_ok=True)
    if not own_until:
        return _run(session, helper, ["shared"], [], args, scratch, seconds, extra_env)
    for delay in OWN_CONSOLE_DELAYS_MS:
        run = _run(session, helper, ["own"], [str(delay), own_until], args, scratch, seconds + delay // 1000, extra_env)
        if not run.attached or own_until in run.screen:
            return run
    return run


def _run(session, helper, mode, extra, args, scratch, seconds, extra_env):
    report = scratch / f"console-{next(_reports)}.txt"
    code, _ = session.run(helper, [*mode, windows_path(report), str(seconds), *extra, command_line(args)],
                          cwd=scratch, out_path=report.with_suffix(".out"), timeout=seconds + 30, extra_env=extra_env)
    if code != 0 or not report.is_file():
        raise HarnessError(f"wavedesk-console could not run {args} (exit {code}):\n"
                           f"{report.with_suffix('.out.err').read_text(errors='replace')}")
    head, _, screen = report.read_text(encoding="utf-8").partition("screen\n")
    fields = dict(line.split(" ", 1) for line in head.splitlines())
    return ConsoleRun(None if fields["exit"] == "none" else int(fields["exit"]), screen,
                      fields.get("attached") == "yes", fields.get("running-before-enter") == "yes")
