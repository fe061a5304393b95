"""The panel on displays denser than 96 pixels per inch: a Wine session of
its own per pixels per inch (Wine takes the value for its desktop and
metrics when the server and desktop start), on an Xvfb screen of the size a
display of that density has; the 96-DPI layout scaled as Windows' MulDiv
scales it; the ink of texts in screenshots; pictures repeated by a whole
factor."""
import contextlib
import shutil
import tempfile
from pathlib import Path

from .inspector import Inspector
from .panel import Panel
from .screenshots import Pixels
from .wine_session import WineSession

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


# ---- ink -----------------------------------------------------------------

def ink_box(pixels: Pixels, is_ink):
    """(left, top, right, bottom) of every pixel that is ink; None when there is none."""
    width = pixels.width
    xs, ys = [], []
    data = pixels.data
    for y in range(pixels.height):
        row = data[3 * y * width:3 * (y + 1) * width]
        inked = [x for x in range(width) if is_ink(tuple(row[3 * x:3 * x + 3]))]
        if inked:
            xs += (inked[0], inked[-1])
            ys.append(y)
    if not ys:
        return None
    return min(xs), ys[0], max(xs) + 1, ys[-1] + 1


def box_size(box):
    left, top, right, bottom = box
    return right - left, bottom - top


# ---- a session per pixels per inch ----------------------------------------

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
