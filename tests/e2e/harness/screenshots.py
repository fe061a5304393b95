"""Screenshots of the whole X display (ImageMagick import) and the colours of
their pixels (ImageMagick convert), for checks of colours and pictures; pixels
written back as PNG files."""
import os
import subprocess
from pathlib import Path

from .util import HarnessError, run_command


class Pixels:
    """A rectangle of RGB pixels; (0, 0) is its top-left corner."""

    def __init__(self, width, height, data: bytes):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"pixel ({x}, {y}) outside {self.width}x{self.height}")
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def rows(self):
        """Each row as a list of (r, g, b)."""
        return [[self.pixel(x, y) for x in range(self.width)] for y in range(self.height)]

    def colours(self):
        """{(r, g, b): number of pixels}."""
        counts = {}
        for i in range(0, len(self.data), 3):
            colour = tuple(self.data[i:i + 3])
            counts[colour] = counts.get(colour, 0) + 1
        return counts


def _parse_ppm(data: bytes):
    """Width, height and pixel bytes of a binary PPM (P6, maxval 255)."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if magic != b"P6" or maxval != 255:
        raise HarnessError(f"unexpected image format {magic!r} / {maxval}")
    pixels = data[pos + 1:pos + 1 + 3 * width * height]
    return width, height, pixels


class Screenshot:
    def __init__(self, path: Path):
        self.path = path

    def crop(self, x, y, width, height):
        """The pixels of a screen rectangle."""
        ppm = run_command(["convert", str(self.path), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                           "-depth", "8", "ppm:-"], what="convert")
        w, h, data = _parse_ppm(ppm)
        if (w, h) != (width, height):
            raise HarnessError(f"crop {width}x{height}+{x}+{y} gave {w}x{h}: outside the screen?")
        return Pixels(w, h, data)

    def pixel(self, x, y):
        """The colour of one screen pixel as (r, g, b), read as ImageMagick's text form."""
        text = run_command(["convert", str(self.path), "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                           what="convert").decode()
        # "0,0: (r,g,b)  #RRGGBB  srgb(...)": the hex field is the same in every version.
        for word in text.split():
            if word.startswith("#") and len(word) >= 7:
                return tuple(int(word[i:i + 2], 16) for i in (1, 3, 5))
        raise HarnessError(f"cannot read pixel ({x}, {y}) from {text!r}")


def take_screenshot(display, path):
    """The whole screen of the X display, saved as a PNG file."""
    path = Path(path)
    run_command(["import", "-display", display, "-window", "root", str(path)],
                env=dict(os.environ, DISPLAY=display), what="import")
    return Screenshot(path)


def save_png(pixels: Pixels, path):
    """Writes pixels as a PNG file (ImageMagick turns the PPM into PNG)."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    ppm = b"P6\n%d %d\n255\n" % (pixels.width, pixels.height) + pixels.data
    done = subprocess.run(["convert", "ppm:-", str(path)], input=ppm, capture_output=True, timeout=20)
    if done.returncode != 0:
        raise HarnessError(f"convert could not write {path}: {done.stderr.decode(errors='replace')}")
