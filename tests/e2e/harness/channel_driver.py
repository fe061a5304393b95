"""The two channel panels driven as a user drives them (mouse clicks on the
controls, typing and pasting into the frequency fields, each followed by a
wait until the panel has handled it), what the far end of the line received,
and far ends of the line of a test's own: a pty that can be held full or
taken away, and the virtual generator."""
import fcntl
import os
import select
import signal
import subprocess
import threading
import time
import tty
from pathlib import Path

from .controls import CHANNELS, TOGGLES
from .util import HarnessError, run_command, tail, wait_until

ACTION_TIMEOUT = 5    # from an input to the panel showing that it has handled it
QUIET = 0.15          # no byte for this long: the line has fallen silent


CAPTION_OFF = "Вкл."    # "On": the toggle is up, the channel is off
CAPTION_ON = "Выкл."    # "Off": the toggle is down, the channel is on
TEXT_OFF = (255, 255, 51)       # yellow: frequency text of a channel that is off
TEXT_ON = (68, 255, 34)         # green: of a channel that is on
FIELD_BACKGROUND = (0, 0, 0)
PICTURE_UP = (154, 150, 150)    # grey line of a waveform toggle that is up
PICTURE_DOWN = (239, 12, 12)    # red line of one that is down


# ---- input -----------------------------------------------------------------

class ChannelDriver:
    """One running panel (a PanelRun whose window is shown), driven by real input."""

    def __init__(self, run):
        self.run = run
        self.user = run.panel.input
        self.inspector = run.panel.inspector
        self.window = run.refresh()

    def control(self, control_id):
        return self.window.control(control_id)

    def _settle(self, handled, what):
        """Waits until handled(window) holds. The inspector is answered only
        between two events of the panel, so a window that shows the effect of
        an input comes from after the panel's reaction to it."""
        def check():
            window = self.run.refresh()
            return window if handled(window) else None
        try:
            self.window = wait_until(check, ACTION_TIMEOUT, what, interval=0.01)
        except HarnessError:
            self.window = self.run.refresh()
            raise
        return self.window

    def click(self, control_id):
        """A mouse click in the middle of the control. Every control that is
        clicked here takes the focus, and a toggle flips; both show that the
        click has reached the panel."""
        before = self.control(control_id)
        self.user.click(*before.centre)
        self.user.park_mouse()

        def handled(window):
            after = window.control(control_id)
            flipped = control_id not in TOGGLES or after.down != before.down
            return flipped and window.focus == control_id
        return self._settle(handled, f"the panel to handle a click on control {control_id}")

    def clicks_at_once(self, control_ids):
        """Clicks the controls in one burst of input with no wait between the
        clicks, so that later clicks are queued while the panel still handles
        earlier ones. The last control must be a toggle that the burst clicks
        once: its flip shows that the whole burst has been handled. Returns
        the time (time.monotonic()) at which all the input had been given."""
        last = control_ids[-1]
        if last not in TOGGLES or control_ids.count(last) != 1:
            raise ValueError("end the burst with a toggle clicked once in it")
        was_down = self.control(last).down
        args = []
        for control_id in control_ids:
            # mousedown and mouseup, not click: xdotool waits 100 ms after a click.
            args += ["mousemove", *map(str, self.control(control_id).centre), "mousedown", "1", "mouseup", "1"]
        run_command(["xdotool", *args], env=self.user.env, what="xdotool")
        given_at = time.monotonic()
        self.user.park_mouse()
        self._settle(lambda w: w.control(last).down != was_down,
                     f"the panel to handle the clicks on {control_ids}")
        return given_at

    def _select_field(self, channel):
        field = CHANNELS[channel].freq_edit
        self.user.click(*self.control(field).centre)
        self.user.park_mouse()
        self._settle(lambda w: w.focus == field, f"the focus in field {field}")
        self.user.key("ctrl+a")
        return field

    def _settle_text(self, field, text, how):
        return self._settle(lambda w: w.control(field).text == text,
                            f"field {field} to hold {text!r} after {how}")

    def type_into(self, channel, text):
        """Clicks the channel's frequency field, selects all of its text and
        types over it; text of digits only, since the field refuses others."""
        field = self._select_field(channel)
        if text == "":
            self.user.key("BackSpace")
        else:
            self.user.type_text(text)
        return self._settle_text(field, text, f"typing {text!r}")

    def paste_into(self, channel, text):
        """Copies text to the Windows clipboard (as another program would),
        then clicks the field, selects all and presses Ctrl+V."""
        if not self.inspector.set_clipboard(text):
            raise HarnessError(f"could not put {text!r} on the clipboard")
        field = self._select_field(channel)
        self.user.key("ctrl+v")
        return self._settle_text(field, text, f"pasting {text!r}")

    def field_text(self, channel):
        return self.control(CHANNELS[channel].freq_edit).text

    def caption(self, channel):
        return self.control(CHANNELS[channel].on_button).text

    def waveforms_down(self, channel):
        """Which waveform toggles of the channel are down, as 0/1 for toggles 1 to 4."""
        return tuple(int(self.control(b).down) for b in CHANNELS[channel].form_buttons)


# ---- what the channel panels look like ---------------------------------------

FIELD_EDGE = 2      # the sunken edge of a frequency field, inside its rectangle
TOGGLE_BORDER = 3   # a picture toggle's border and focus frame, which the picture never covers


def _colours_in(pixels, left, top, width, height):
    return {pixels.pixel(x, y) for y in range(top, top + height) for x in range(left, left + width)}


def channel_look(shot, window):
    """What a screenshot shows of the two channels: {channel: (colours inside
    the frequency field, line colour of each waveform toggle's picture)},
    a line colour being PICTURE_DOWN, PICTURE_UP, or the set of colours seen
    when the picture shows neither or both."""
    left, top, right, bottom = window.client
    client = shot.crop(left, top, right - left, bottom - top)
    look = {}
    for channel, controls in CHANNELS.items():
        x, y, w, h = window.control(controls.freq_edit).geometry
        field = frozenset(_colours_in(client, x + FIELD_EDGE, y + FIELD_EDGE, w - 2 * FIELD_EDGE, h - 2 * FIELD_EDGE))
        lines = []
        for button in controls.form_buttons:
            x, y, w, h = window.control(button).geometry
            colours = _colours_in(client, x + TOGGLE_BORDER, y + TOGGLE_BORDER, w - 2 * TOGGLE_BORDER,
                                  h - 2 * TOGGLE_BORDER)
            line = [c for c in (PICTURE_DOWN, PICTURE_UP) if c in colours]
            lines.append(line[0] if len(line) == 1 else frozenset(colours))
        look[channel] = (field, tuple(lines))
    return look


# ---- what the far end received -------------------------------------------

def settled(line, quiet=QUIET, timeout=ACTION_TIMEOUT):
    """All bytes `line` has received, once none has arrived for `quiet` seconds."""
    deadline = time.monotonic() + timeout
    last, since = line.received(), time.monotonic()
    while True:
        time.sleep(0.01)
        now = line.received()
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return now
        if time.monotonic() >= deadline:
            raise HarnessError(f"the line did not fall quiet within {timeout} s")


def received_after(line, before: bytes, count, quiet=QUIET):
    """What arrived after the bytes `before`, waiting for `count` new bytes
    and then for the line to fall quiet (so that extra bytes show too)."""
    try:
        wait_until(lambda: len(line.received()) >= len(before) + count, ACTION_TIMEOUT,
                   f"{count} more bytes on the line")
    except HarnessError:
        pass   # the caller's comparison shows what came instead
    data = settled(line, quiet)
    if data[:len(before)] != before:
        raise HarnessError(f"the bytes received so far changed: {before.hex(' ')} -> {data.hex(' ')}")
    return data[len(before):]


# ---- port mapping ---------------------------------------------------------

def link_port(ports, name, target):
    """Points COM port `name` at `target` for the rest of the test (the panel
    fixture links COM1 back to the session's line at the end of the test)."""
    ports.disconnect(name)
    os.symlink(target, ports.unix_path(name))


# ---- a pty line of the test's own ---------------------------------------------

class PrivateLine:
    """A pty of the test's own: the panel writes to its slave, a thread reads
    the master. It can be held (nobody reads and its buffer is full, as a line
    stopped by flow control) or taken away (the master closed, as an unplugged
    adapter). We keep a slave descriptor open so that the master does not hang
    up while the panel has its side closed."""

    def __init__(self):
        self.master, self.keeper = os.openpty()
        tty.setraw(self.keeper)   # no echo and no translation of the panel's bytes
        self.path = os.ttyname(self.keeper)
        fcntl.fcntl(self.keeper, fcntl.F_SETFL, fcntl.fcntl(self.keeper, fcntl.F_GETFL) | os.O_NONBLOCK)
        self._data = bytearray()
        self._lock = threading.Lock()
        self._reading = threading.Event()
        self._reading.set()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, name="private-line", daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            if not self._reading.wait(0.05):
                continue
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready or not self._reading.is_set():
                continue
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                time.sleep(0.05)
                continue
            with self._lock:
                self._data += chunk

    def received(self):
        with self._lock:
            return bytes(self._data)

    def hold(self):
        """Stops reading and fills the line until a write would block; returns
        the number of filler bytes now ahead of whatever the panel writes."""
        self._reading.clear()
        time.sleep(0.1)   # a read under way ends
        filled = 0
        while True:
            # The kernel moves bytes on to the reader's side a little later and
            # so makes room again: fill until a pause brings no more room.
            before = filled
            for size in (1024, 1):   # the last bytes of room take only small writes
                while True:
                    try:
                        filled += os.write(self.keeper, b"\x00" * size)
                    except BlockingIOError:
                        break
            if filled == before:
                return filled
            time.sleep(0.2)

    def release(self):
        self._reading.set()

    def take_away(self):
        """Closes both of our ends: the panel's side of the line has nobody at
        the other end any more, and its writes fail."""
        self.close()

    def close(self):
        if self._stop.is_set():
            return
        self._stop.set()
        self._reading.set()
        self._thread.join(2)
        for fd in (self.master, self.keeper):
            os.close(fd)


# ---- the virtual generator -----------------------------------------------------

class VirtualGenerator:
    """wavedesk-vgen on a pty of its own: `--pty link --ini ini --out out`."""

    def __init__(self, exe: Path, link: Path, ini: Path, out: Path, log: Path):
        self.exe, self.link, self.ini, self.out, self.log = exe, link, ini, out, log
        self.process = None

    def start(self, timeout=10):
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                [str(self.exe), "--pty", str(self.link), "--ini", str(self.ini), "--out", str(self.out)],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        wait_until(lambda: self.process.poll() is not None or any(
            line.startswith("listening on") for line in self.lines()), timeout, "the virtual generator to listen")
        if self.process.poll() is not None:
            raise HarnessError(f"wavedesk-vgen ended at start with code {self.process.returncode}:\n"
                               f"{tail(self.log)}")
        return self

    def lines(self):
        try:
            return self.out.read_text().splitlines()
        except FileNotFoundError:
            return []

    def stop(self, timeout=5):
        """Ends it with SIGTERM and returns its exit code."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(5)
            raise HarnessError(f"wavedesk-vgen did not end on SIGTERM within {timeout} s") from None

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait(5)
