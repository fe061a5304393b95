"""The panel at other pixels per inch than 96: the 96-DPI layout scaled as
Windows' MulDiv scales it, font heights and pictures repeated by a whole
factor at that density; programs of the one session started under another
LogPixels; WM_DPICHANGED delivered to the running panel's window; and a
Wine session of its own per pixels per inch (Wine takes
the value for its desktop and metrics when the server and desktop start),
on an Xvfb screen of the size a display of that density has."""
import contextlib
import shutil
import tempfile
from pathlib import Path

from .inspector import Inspector
from .panel import Panel
from .util import HarnessError
from .wine_session import HARNESS_DPI, WineSession

LAYOUT_DPI = 96

# Pixels per inch: the screen of a display of that density, 1024x768 at 96 grown alike.
SCREENS = {120: (1280, 960), 144: (1536, 1152), 192: (2048, 1536)}


def mul_div(value, numerator, denominator):
    """Windows' MulDiv: value * numerator / denominator rounded to the nearest
    whole number, halves away from zero."""
    product = abs(value * numerator)
    quotient, remainder = divmod(product, denominator)
    if 2 * remainder >= denominator:
        quotient += 1
    return -quotient if (value * numerator < 0) != (denominator < 0) else quotient


def scaled(value, dpi):
    """A distance of the 96-DPI layout on a display of `dpi`."""
    return mul_div(value, dpi, LAYOUT_DPI)


def scaled_all(values, dpi):
    return tuple(scaled(v, dpi) for v in values)


def font_pixels(points, dpi):
    """The character height in pixels of a font of `points` (LOGPIXELSY / 72)."""
    return mul_div(points, dpi, 72)


def picture_place(size, dpi):
    """(whole factor, offset of the repeated picture) in the scaled place of a
    picture of `size` = (width, height): the largest factor that fits the
    place, the picture centred in it (odd leftovers to the right and below)."""
    width, height = size
    place_w, place_h = max(scaled(width, dpi), width), max(scaled(height, dpi), height)
    factor = max(1, min(place_w // width, place_h // height))
    return factor, ((place_w - factor * width) // 2, (place_h - factor * height) // 2)


def repeated(rows, factor):
    """A picture given as rows of colours, every pixel repeated factor x factor."""
    return [[colour for colour in row for _ in range(factor)] for row in rows for _ in range(factor)]


# ---- a change of scale while the panel runs --------------------------------

def change_scale(inspector, window, dpi, client_size, screen_size):
    """Delivers WM_DPICHANGED for `dpi` to the panel's window, as Windows does
    when the window moves to a monitor of that scale or the user sets it: the
    suggested rectangle holds the 96-DPI `client_size` scaled to `dpi` inside
    the window's frame, its top-left corner where the window's is, moved up
    and left as far as needed to keep it on the screen. The rectangle sent."""
    client = scaled_all(client_size, dpi)
    left, top, right, bottom = window.rect
    c_left, c_top, c_right, c_bottom = window.client
    frame = (right - left - (c_right - c_left), bottom - top - (c_bottom - c_top))
    corner = tuple(max(0, min(at, screen - inner - edge))
                   for at, screen, inner, edge in zip((left, top), screen_size, client, frame))
    return inspector.dpi_changed(window.hwnd, dpi, corner, client)


# ---- a session per pixels per inch ----------------------------------------

_DESKTOP_KEY = r"HKCU\Control Panel\Desktop"


def _set_log_pixels(session, dpi):
    out = session.root / "logs" / f"reg-logpixels-{dpi}.txt"
    code, text = session.run("reg", ["add", _DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi),
                                     "/f"], cwd=session.root, out_path=out)
    if code != 0:
        raise HarnessError(f"reg add LogPixels={dpi} failed with code {code}: {text}")


@contextlib.contextmanager
def log_pixels(session, dpi):
    """Programs started inside the block see a display of `dpi` pixels per
    inch (Wine reads the value when a process starts); afterwards the
    session's 96 again."""
    _set_log_pixels(session, dpi)
    try:
        yield
    finally:
        _set_log_pixels(session, HARNESS_DPI)



@contextlib.contextmanager
def dpi_session(dpi, exe: Path, helpers, keep):
    """(session, inspector): a Wine session of `dpi` pixels per inch on a
    screen of SCREENS[dpi]; keep(): whether to leave its folder at the end."""
    root = Path(tempfile.mkdtemp(prefix=f"wavedesk-e2e-{dpi}dpi-"))
    session = WineSession(root, exe, helpers, dpi=dpi, screen_size=SCREENS[dpi])
    try:
        session.start()
        yield session, Inspector(session, helpers["wavedesk-inspect"], root / "inspector")
    finally:
        session.stop()
        if not keep():
            shutil.rmtree(root, ignore_errors=True)


def fresh_panel(session, inspector, name):
    """A working directory of the session's own, COM1 wired, the mouse away."""
    session.ports.reset()
    session.input.park_mouse()
    return Panel(session, session.root / "work" / name, session.logs / name, inspector)
