"""Mouse input through the X server's XTEST extension, the mechanism xdotool
uses, called in-process so that the moment of a click is known to within
microseconds (running the xdotool command adds a process start of a few ms,
with jitter, to every click)."""
import ctypes
import ctypes.util
import time


def _library(name, soname):
    path = ctypes.util.find_library(name) or soname
    try:
        return ctypes.CDLL(path)
    except OSError:
        raise RuntimeError(f"{soname} is missing (Debian package libx11-6 / libxtst6, which xdotool brings)") from None


class XTestMouse:
    def __init__(self, display):
        self._x11 = _library("X11", "libX11.so.6")
        self._xtst = _library("Xtst", "libXtst.so.6")
        self._x11.XOpenDisplay.restype = ctypes.c_void_p
        self._x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for function in (self._x11.XFlush, self._x11.XCloseDisplay):
            function.argtypes = [ctypes.c_void_p]
        self._x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self._xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                    ctypes.c_ulong]
        self._xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self._display = self._x11.XOpenDisplay(display.encode())
        if not self._display:
            raise RuntimeError(f"cannot open X display {display}")

    def move(self, x, y):
        self._xtst.XTestFakeMotionEvent(self._display, -1, int(x), int(y), 0)
        self._x11.XSync(self._display, 0)

    def press(self, button=1):
        self._xtst.XTestFakeButtonEvent(self._display, button, 1, 0)
        self._x11.XSync(self._display, 0)

    def release(self, button=1):
        """Sends the release that completes a click; returns the time.monotonic_ns()
        taken just before it left for the X server."""
        self._xtst.XTestFakeButtonEvent(self._display, button, 0, 0)
        sent_at = time.monotonic_ns()
        self._x11.XFlush(self._display)
        return sent_at

    def click(self, x, y, hold=0.05):
        """Moves to (x, y), presses, holds for `hold` s as a hand does, releases;
        returns the moment of the release."""
        self.move(x, y)
        self.press()
        time.sleep(hold)
        return self.release()

    def close(self):
        if self._display:
            self._x11.XCloseDisplay(self._display)
            self._display = None
