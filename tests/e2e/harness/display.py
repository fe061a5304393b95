"""The private X display (Xvfb) and real mouse and keyboard input on it."""
import os
import select
import subprocess
import time

from .util import HarnessError, run_command, stop_process, tail

WIDTH, HEIGHT = 1024, 768

# Where the mouse waits between actions: a corner that no window of the panel
# covers, so that no control is drawn hot under the pointer.
PARK_POINT = (WIDTH - 1, HEIGHT - 1)


class VirtualScreen:
    """An Xvfb server of 1024x768x24 (or `size`) on a display number it picks itself."""

    def __init__(self, log_path, size=(WIDTH, HEIGHT)):
        self.log_path = log_path
        self.width, self.height = size
        self.process = None
        self.display = None

    def start(self, timeout=15):
        read_end, write_end = os.pipe()
        with open(self.log_path, "wb") as log:
            # -displayfd makes Xvfb choose a free display and report its number,
            # so that parallel runs never fight over one.
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.width}x{self.height}x24",
                 "-nolisten", "tcp", "-noreset"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(write_end,))
        os.close(write_end)
        try:
            number = self._read_display_number(read_end, timeout)
        finally:
            os.close(read_end)
        self.display = f":{number}"
        return self

    def _read_display_number(self, fd, timeout):
        deadline = time.monotonic() + timeout
        data = b""
        while not data.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self.process.poll() is not None:
                raise HarnessError(f"Xvfb did not start:\n{tail(self.log_path)}")
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 64)
                if not chunk:
                    raise HarnessError(f"Xvfb closed its display pipe:\n{tail(self.log_path)}")
                data += chunk
        return int(data.strip())

    def stop(self):
        stop_process(self.process)


class Input:
    """Real mouse and keyboard events through xdotool (XTEST), as a user makes
    them; inside the Wine desktop, X coordinates are Windows screen coordinates."""

    def __init__(self, display, park_point=PARK_POINT):
        self.env = dict(os.environ, DISPLAY=display)
        self.park_point = park_point

    def _xdotool(self, *args):
        run_command(["xdotool", *map(str, args)], env=self.env, what="xdotool")

    def move(self, x, y):
        self._xdotool("mousemove", x, y)

    def click(self, x, y, button=1):
        self._xdotool("mousemove", x, y, "click", button)

    def mouse_down(self, x, y):
        """Moves the mouse to (x, y) and presses its button there, holding it."""
        self._xdotool("mousemove", x, y, "mousedown", 1)

    def mouse_up_at(self, x, y):
        """Moves the held mouse to (x, y) and releases its button there."""
        self._xdotool("mousemove", x, y, "mouseup", 1)

    def key(self, *keys):
        """Presses key combinations in order, e.g. key("alt+F4")."""
        self._xdotool("key", "--delay", 20, *keys)

    def type_text(self, text):
        self._xdotool("type", "--delay", 20, text)

    def park_mouse(self):
        self.move(*self.park_point)

    def window_exists(self, name):
        done = subprocess.run(["xdotool", "search", "--name", name], env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        return done.returncode == 0 and bool(done.stdout.strip())
