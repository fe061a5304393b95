"""Waiting with time-outs, ending the programs the harness starts, and
running short helper commands."""
import signal
import subprocess
import time
from pathlib import Path


class HarnessError(RuntimeError):
    """The test environment could not do what a test asked of it."""


def wait_until(predicate, timeout, what, interval=0.02):
    """Calls predicate until it returns something true and returns that;
    raises HarnessError naming `what` once `timeout` seconds have passed."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {timeout:.1f} s waiting for {what}")
        time.sleep(interval)


def kill_process(process):
    """Kills a program started here that still runs, and reaps it."""
    if process is not None and process.poll() is None:
        process.kill()
        process.wait(5)


def ended(process, timeout, failure, log=None):
    """The exit code of `process` once it has ended; when it has not within
    `timeout` seconds it is killed, and HarnessError says `failure` ("serve
    did not end on SIGTERM"), with the end of `log` when given."""
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        kill_process(process)
        raise HarnessError(f"{failure} within {timeout} s" + (f":\n{tail(log)}" if log else "")) from None


def stop_process(process, timeout=5):
    """Ends a helper process started with subprocess.Popen: asks first, then
    kills it if it has not gone within `timeout` seconds."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        kill_process(process)


class StartedProgram:
    """A program the harness started (`self.process`, a Popen; None before
    it starts), ended by a signal or killed; `what` names it in errors."""
    what = "the program"
    process = None

    def stop(self, sig=signal.SIGTERM, timeout=10):
        """Asks it to end with `sig`; returns its exit code."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
        return ended(self.process, timeout, f"{self.what} did not end on {signal.Signals(sig).name}")

    def kill(self):
        kill_process(self.process)


def tail(path, lines=20):
    """The last lines of a log file, for error messages."""
    try:
        text = Path(path).read_text(errors="replace")
    except OSError:
        return "(no log)"
    return "\n".join(text.splitlines()[-lines:]) or "(empty log)"


def run_command(args, *, env=None, timeout=20, what=None):
    """Runs a short non-Wine tool (xdotool, ImageMagick) and returns its stdout
    bytes; raises HarnessError when it fails or hangs."""
    what = what or args[0]
    try:
        done = subprocess.run(args, env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise HarnessError(f"{what} did not finish within {timeout} s: {args}") from None
    except FileNotFoundError:
        raise HarnessError(f"{args[0]} is not installed") from None
    if done.returncode != 0:
        raise HarnessError(f"{what} failed with code {done.returncode}: {args}\n"
                           f"{done.stderr.decode(errors='replace')}")
    return done.stdout
