"""Looking at the main window as a user sees it: pixels of its client area,
the ink of its texts, the font Wine draws for "Arial", BMP files, a mouse
button held on a control, the window menu, the display's pixels per inch and
Unix locales for Wine."""
import contextlib
import shutil
import struct
import subprocess
import time
from pathlib import Path

from .screenshots import Pixels, take_screenshot
from .util import HarnessError, run_command

# Window styles (winuser.h).
WS_CHILD = 0x40000000
WS_VISIBLE = 0x10000000
WS_DISABLED = 0x08000000
WS_CAPTION = 0x00C00000
WS_SYSMENU = 0x00080000
WS_THICKFRAME = 0x00040000
WS_MINIMIZEBOX = 0x00020000
WS_MAXIMIZEBOX = 0x00010000
WS_TABSTOP = 0x00010000
WS_EX_WINDOWEDGE = 0x00000100
WS_EX_CLIENTEDGE = 0x00000200

BS_TYPEMASK = 0x0000000F
BS_PUSHBUTTON = 0x00000000
BS_AUTOCHECKBOX = 0x00000003
BS_GROUPBOX = 0x00000007
BS_PUSHLIKE = 0x00001000
SS_TYPEMASK = 0x0000001F
SS_LEFT = 0x00000000
SS_BITMAP = 0x0000000E
SS_NOTIFY = 0x00000100
ES_MULTILINE = 0x00000004
ES_PASSWORD = 0x00000020
ES_AUTOHSCROLL = 0x00000080
ES_READONLY = 0x00000800
ES_NUMBER = 0x00002000

SETTLE_TIMEOUT = 5   # from a key press or click to what it shows


# ---- pixels --------------------------------------------------------------

def area(pixels: Pixels, x, y, width, height):
    """The pixels of a rectangle inside `pixels`."""
    if x < 0 or y < 0 or x + width > pixels.width or y + height > pixels.height:
        raise IndexError(f"{width}x{height}+{x}+{y} outside {pixels.width}x{pixels.height}")
    data = b"".join(pixels.data[3 * ((y + row) * pixels.width + x):3 * ((y + row) * pixels.width + x + width)]
                    for row in range(height))
    return Pixels(width, height, data)


def client_pixels(shot, window):
    """The window's client area in a screenshot; (0, 0) is its top-left corner."""
    left, top, right, bottom = window.client
    return shot.crop(left, top, right - left, bottom - top)


def control_pixels(client: Pixels, control):
    """A control's rectangle out of the client area's pixels."""
    return area(client, *control.geometry)


def outer_pixels(shot, window):
    """The whole window, title bar and borders included."""
    left, top, right, bottom = window.rect
    return shot.crop(left, top, right - left, bottom - top)


def save_png(pixels: Pixels, path):
    """Writes pixels as a PNG file (ImageMagick turns the PPM into PNG)."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    ppm = b"P6\n%d %d\n255\n" % (pixels.width, pixels.height) + pixels.data
    done = subprocess.run(["convert", "ppm:-", str(path)], input=ppm, capture_output=True, timeout=20)
    if done.returncode != 0:
        raise HarnessError(f"convert could not write {path}: {done.stderr.decode(errors='replace')}")


def screenshot_until(display, path, condition, timeout=SETTLE_TIMEOUT):
    """Takes screenshots until condition(shot) holds or time is up; returns the
    last one, so that the caller's assertion shows what was on the screen."""
    deadline = time.monotonic() + timeout
    while True:
        shot = take_screenshot(display, path)
        if condition(shot) or time.monotonic() >= deadline:
            return shot
        time.sleep(0.05)


def settle(run, condition, timeout=SETTLE_TIMEOUT):
    """The main window as soon as condition(window) holds, or as it is when
    time is up (input reaches the panel through X a little later than xdotool
    returns)."""
    deadline = time.monotonic() + timeout
    while True:
        window = run.refresh()
        if condition(window) or time.monotonic() >= deadline:
            return window
        time.sleep(0.02)


# ---- ink of text ---------------------------------------------------------

def first_glyph_box(pixels: Pixels, is_ink):
    """(left, top, width, height) of the first glyph of a line of text: the
    first run of columns holding ink, and the rows where those columns do."""
    columns = [any(is_ink(pixels.pixel(x, y)) for y in range(pixels.height)) for x in range(pixels.width)]
    if True not in columns:
        return None
    left = columns.index(True)
    right = left
    while right < pixels.width and columns[right]:
        right += 1
    rows = [y for y in range(pixels.height) if any(is_ink(pixels.pixel(x, y)) for x in range(left, right))]
    return left, rows[0], right - left, rows[-1] - rows[0] + 1


def _sfnt_tables(data: bytes):
    count = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables[tag] = (offset, length)
    return tables


def cap_height_em(font_file):
    """Capital letter height of a TrueType font as a fraction of its em
    (OS/2 sCapHeight / head unitsPerEm)."""
    data = Path(font_file).read_bytes()
    tables = _sfnt_tables(data)
    head, _ = tables[b"head"]
    os2, _ = tables[b"OS/2"]
    units_per_em = struct.unpack(">H", data[head + 18:head + 20])[0]
    version = struct.unpack(">H", data[os2:os2 + 2])[0]
    if version < 2:
        raise HarnessError(f"{font_file}: OS/2 table version {version} has no cap height")
    return struct.unpack(">h", data[os2 + 88:os2 + 90])[0] / units_per_em


def arial_substitute():
    """The font file that stands in for Arial on this machine (Wine draws the
    face "Arial" with fontconfig's match for it): Liberation Sans."""
    found = run_command(["fc-match", "-f", "%{family}|%{file}", "Arial"], what="fc-match").decode()
    family, _, path = found.partition("|")
    if not family.startswith("Liberation Sans"):
        raise HarnessError(f"fontconfig gives {family!r} for Arial; install fonts-liberation")
    return path


# ---- BMP files -----------------------------------------------------------

def decode_bmp24(data: bytes):
    """An uncompressed 24-bit BMP file as Pixels, top row first."""
    if data[:2] != b"BM":
        raise ValueError("not a BMP file")
    bits_offset = struct.unpack("<I", data[10:14])[0]
    width, height, planes, depth, compression = struct.unpack("<iiHHI", data[18:34])
    if depth != 24 or compression != 0 or planes != 1:
        raise ValueError(f"BMP of {depth} bits, compression {compression}: not an uncompressed 24-bit file")
    rows = abs(height)
    stride = (width * 3 + 3) // 4 * 4
    out = bytearray()
    for row in range(rows):
        stored = rows - 1 - row if height > 0 else row   # positive height: bottom-up
        line = data[bits_offset + stored * stride:bits_offset + stored * stride + width * 3]
        for x in range(width):
            blue, green, red = line[3 * x:3 * x + 3]
            out += bytes((red, green, blue))
    return Pixels(width, rows, bytes(out))


# ---- mouse and menus -----------------------------------------------------

def mouse_down(user, x, y):
    run_command(["xdotool", "mousemove", str(x), str(y), "mousedown", "1"], env=user.env, what="xdotool")


def mouse_up_at(user, x, y):
    """Moves the held mouse to (x, y) and releases its button there."""
    run_command(["xdotool", "mousemove", str(x), str(y), "mouseup", "1"], env=user.env, what="xdotool")


MENU_CLASS = "#32768"


def close_by_window_menu(run, inspector, close_key="c"):
    """Opens the main window's window menu with Alt+Space and picks Close by
    its access key (C in an English Wine)."""
    user = run.panel.input
    user.key("alt+space")
    deadline = time.monotonic() + SETTLE_TIMEOUT
    while not any(w.cls == MENU_CLASS and w.visible for w in inspector.list()):
        if time.monotonic() >= deadline:
            raise HarnessError("Alt+Space opened no window menu")
        time.sleep(0.05)
    user.key(close_key)


# ---- pixels per inch -----------------------------------------------------

_DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
HARNESS_DPI = 96   # what the session's registry says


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


# ---- Unix locales --------------------------------------------------------

def make_locales(directory: Path, names):
    """Compiles the locales (e.g. "ru_RU.UTF-8") into a folder of our own, for
    LOCPATH: the machine need not have them installed. Returns the folder, or
    None when localedef is missing or fails."""
    if shutil.which("localedef") is None:
        return None
    directory.mkdir(parents=True, exist_ok=True)
    for name in names:
        if (directory / name).is_dir():
            continue
        source, _, charmap = name.partition(".")
        done = subprocess.run(["localedef", "-i", source, "-f", charmap, str(directory / name)],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        if done.returncode != 0:
            return None
    return directory
