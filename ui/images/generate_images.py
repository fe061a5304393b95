#!/usr/bin/python3
"""Writes the panel's built-in pictures into this folder.

The waveform icons come from the 16 x 16 shape tables below; the logo is
drawn from a small bold letter set defined here, with a soft shadow.  The
output is deterministic (only +, -, *, / and comparisons on floats), so
running the script again rewrites every file byte for byte.  The files are
committed, so the build never needs Python.

    generate_images.py           rewrite the picture files
    generate_images.py --check   fail if a committed file differs
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# --- Waveform icons --------------------------------------------------------

# Row 0 at the top, column 0 at the left.  X: line colour, o: highlight,
# dot: transparent.
SINE = [
    "................",
    "...XX...........",
    "..XXXX..........",
    ".XXXXXX.........",
    "XXX..XX.........",
    "XX...XXX........",
    "X.....XX........",
    "......XXX......X",
    ".......XX.....XX",
    ".......XX....XXX",
    ".......XXX...XX.",
    "........XX..XXX.",
    "........XXXXXX..",
    ".........XXXX...",
    "..........XX....",
    "................",
]

TRIANGLE = [
    "................",
    "................",
    "................",
    "........X.......",
    ".......XXX......",
    "......XXXXX.....",
    ".....XXX.XXX....",
    "....XXX...XXX...",
    "...XXX.....XX...",
    "..XXX.......XX..",
    ".XXX........XXX.",
    "XXX..........XXX",
    "XX............XX",
    "................",
    "................",
    "................",
]

SAWTOOTH = [
    "................",
    "................",
    "...........XXX..",
    "..........XXXX..",
    ".........XXXXX..",
    "........XXX.XX..",
    ".......XXX..XX..",
    "......XXX...XX..",
    ".....XXX....XX..",
    "....XXX.....XX..",
    "...XXX......XX..",
    "..XXX.......XX..",
    "XXXX........XXXX",
    "XXX.........XXXX",
    "................",
    "................",
]

SQUARE = [
    "................",
    "................",
    ".....oooooooo...",
    "....XXXXXXXXo...",
    "....XXXXXXXXo...",
    "....XXo...XXo...",
    "....XXo...XXo...",
    "....XXo...XXo...",
    "....XXo...XXo...",
    "....XXo...XXo...",
    "....XXo...XXo...",
    ".oooXXo...XXoooo",
    "XXXXXX....XXXXXX",
    "XXXXXX....XXXXXX",
    "................",
    "................",
]

GREY = (154, 150, 150)  # line colour of a toggle that is up
RED = (239, 12, 12)  # line colour of a toggle that is down
HIGHLIGHT = (192, 192, 192)
BLACK = (0, 0, 0)


def rgbquad(rgb):
    r, g, b = rgb
    return bytes((b, g, r, 0))


def pack_rows(indices, bits):
    """Packs rows of palette indices (top row first) into a bottom-up DIB
    bitmap, most significant bits first, each row padded to 4 bytes."""
    out = bytearray()
    for row in reversed(indices):
        acc = 0
        for index in row:
            acc = (acc << bits) | index
        nbits = bits * len(row)
        stride = (nbits + 31) // 32 * 4
        acc <<= stride * 8 - nbits
        out += acc.to_bytes(stride, "big")
    return bytes(out)


def make_icon(shape, line_colour):
    """A complete ICO file with one 16 x 16 image.

    Three-colour shapes (with highlight pixels) are stored at 4 bits per
    pixel with a 16-entry palette: 0 line, 1 highlight, 2 to 15 black, and
    transparent pixels use entry 2.  Two-colour shapes are stored at 1 bit
    per pixel: entry 0 line, entry 1 black for the transparent pixels.
    """
    assert len(shape) == 16 and all(len(row) == 16 for row in shape)
    has_highlight = any("o" in row for row in shape)
    if has_highlight:
        bits = 4
        palette = [line_colour, HIGHLIGHT] + [BLACK] * 14
        index_of = {"X": 0, "o": 1, ".": 2}
    else:
        bits = 1
        palette = [line_colour, BLACK]
        index_of = {"X": 0, ".": 1}
    colour = pack_rows([[index_of[c] for c in row] for row in shape], bits)
    mask = pack_rows([[1 if c == "." else 0 for c in row] for row in shape], 1)

    info = struct.pack(
        "<IiiHHIIiiII",
        40,  # biSize
        16,  # biWidth
        32,  # biHeight: colour image and mask stacked
        1,  # biPlanes
        bits,  # biBitCount
        0,  # biCompression: BI_RGB
        len(colour) + len(mask),  # biSizeImage
        0,  # biXPelsPerMeter
        0,  # biYPelsPerMeter
        0,  # biClrUsed: 0 = the full 2^bits palette
        0,  # biClrImportant
    )
    image = info + b"".join(rgbquad(c) for c in palette) + colour + mask

    icondir = struct.pack("<HHH", 0, 1, 1)  # reserved, type 1 = icon, count
    entry = struct.pack(
        "<BBBBHHII",
        16,  # width
        16,  # height
        len(palette),  # colour count (2 or 16)
        0,  # reserved
        1,  # planes
        bits,  # bit count
        len(image),  # bytes in resource
        len(icondir) + 16,  # offset of the image
    )
    return icondir + entry + image


# --- Logo ------------------------------------------------------------------

LOGO_WIDTH = 81
LOGO_HEIGHT = 18
LOGO_TEXT_LEFT = 7  # first column of the lettering
LOGO_TEXT_TOP = 3  # first row of the lettering
CAP = 12.0  # letter height in pixels
STEM = 2.0  # thickness of vertical and horizontal strokes
DIAGONAL = 2.2  # thickness of slanted strokes, measured across the stroke
MIDDLE_APEX = 1.5  # top of the middle strokes of the W

DARK_RED = (46, 0, 0)  # ink at the left end of the lettering
PURE_RED = (255, 0, 0)  # ink at the right end
WHITE = (255, 255, 255)
SHADOW = (120, 120, 120)
SHADOW_OPACITY = 0.5
SUBSAMPLES = 8  # per pixel and axis, for the anti-aliased edges


# Shapes are predicates over points (x to the right, y down, in pixels).
def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def intersect(a, b):
    return lambda x, y: a(x, y) and b(x, y)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def clip(shape, x0, y0, x1, y1):
    return intersect(rect(x0, y0, x1, y1), shape)


def polygon(points):
    """Even-odd fill of a closed polygon."""
    edges = list(zip(points, points[1:] + points[:1]))

    def inside(x, y):
        crossings = False
        for (ax, ay), (bx, by) in edges:
            if (ay > y) != (by > y):
                if x < ax + (y - ay) * (bx - ax) / (by - ay):
                    crossings = not crossings
        return crossings

    return inside


def stroke(points, width):
    """A polyline drawn with the given width, flat at both ends and round at
    the joints."""
    h2 = width * width / 4.0
    segments = list(zip(points, points[1:]))
    joints = points[1:-1]

    def inside(x, y):
        for (ax, ay), (bx, by) in segments:
            dx, dy = bx - ax, by - ay
            length2 = dx * dx + dy * dy
            t = ((x - ax) * dx + (y - ay) * dy) / length2
            if 0.0 <= t <= 1.0:
                cross = (x - ax) * dy - (y - ay) * dx
                if cross * cross <= h2 * length2:
                    return True
        for jx, jy in joints:
            if (x - jx) * (x - jx) + (y - jy) * (y - jy) <= h2:
                return True
        return False

    return inside


def path(start, *segments, steps=12):
    """Flattens a chain of segments: a point is a straight line to it, a
    triple is a cubic Bezier curve (two control points, end point)."""
    points = [start]
    p0 = start
    for segment in segments:
        if len(segment) != 3:
            points.append(segment)
            p0 = segment
            continue
        c1, c2, p3 = segment
        for i in range(1, steps + 1):
            t = i / steps
            u = 1.0 - t
            a, b, c, d = u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t
            points.append(
                (
                    a * p0[0] + b * c1[0] + c * c2[0] + d * p3[0],
                    a * p0[1] + b * c1[1] + c * c2[1] + d * p3[1],
                )
            )
        p0 = p3
    return points


def slant(x_top, x_bottom, width=DIAGONAL):
    """A slanted stroke through (x_top, 0) and (x_bottom, CAP), drawn two
    pixels longer at each end so that clipping cuts it flat."""
    k = (x_bottom - x_top) / CAP
    return stroke([(x_top - 2.0 * k, -2.0), (x_bottom + 2.0 * k, CAP + 2.0)], width)


def letter_v(width):
    half = width / 2.0
    inset = DIAGONAL * 0.62
    shape = union(slant(inset, half), slant(width - inset, half))
    return clip(shape, 0.0, 0.0, width, CAP)


def letter_w(width):
    thin = DIAGONAL - 0.2
    inset = thin * 0.62
    quarter = width / 4.0
    left = quarter + 0.1
    right = 3 * quarter - 0.1
    outer = union(slant(inset, left, thin), slant(width - inset, right, thin))
    # The middle apex is a lower, blunt point, which keeps the letter open at
    # this size.
    mid = 2 * quarter
    strokes = union(slant(mid - 0.2, left, thin), slant(mid + 0.2, right, thin))
    apex = polygon(
        [(mid - 3.0, CAP), (mid - 1.0, MIDDLE_APEX), (mid + 1.0, MIDDLE_APEX), (mid + 3.0, CAP)]
    )
    return clip(union(outer, intersect(apex, strokes)), 0.0, 0.0, width, CAP)


def letter_a(width):
    half = width / 2.0
    inset = DIAGONAL * 0.62
    legs = union(slant(half, inset), slant(half, width - inset))
    hull = polygon([(half - 1.3, 0.0), (half + 1.3, 0.0), (width, CAP), (0.0, CAP)])
    bar = intersect(hull, rect(0.0, 7.2, width, 9.1))  # low, to open the counter
    return clip(union(legs, bar), 0.0, 0.0, width, CAP)


def letter_e(width):
    return union(
        rect(0.0, 0.0, STEM, CAP),
        rect(0.0, 0.0, width, STEM),
        rect(0.0, (CAP - STEM) / 2.0, width - 0.6, (CAP + STEM) / 2.0),
        rect(0.0, CAP - STEM, width, CAP),
    )


def letter_d(width):
    s = STEM
    outer = polygon(
        path(
            (0.0, 0.0),
            (width * 0.45, 0.0),
            ((width * 1.02, 0.0), (width, CAP * 0.3), (width, CAP / 2.0)),
            ((width, CAP * 0.7), (width * 1.02, CAP), (width * 0.45, CAP)),
            (0.0, CAP),
        )
    )
    counter = polygon(
        path(
            (s, s),
            (width * 0.42, s),
            ((width - s + 0.2, s), (width - s, CAP * 0.32), (width - s, CAP / 2.0)),
            ((width - s, CAP * 0.68), (width - s + 0.2, CAP - s), (width * 0.42, CAP - s)),
            (s, CAP - s),
        )
    )
    return minus(outer, counter)


def letter_s(width):
    r = width - 1.05  # centre line of the right-hand curves
    l = 1.05  # centre line of the left-hand curves
    mid = width / 2.0
    spine = path(
        (width - 0.45, 3.0),
        ((width - 0.9, 1.6), (mid + 1.1, 1.0), (mid, 1.0)),
        ((l + 0.9, 1.0), (l, 1.9), (l, 3.35)),
        ((l, 4.9), (mid - 1.2, 5.4), (mid, 5.85)),
        ((mid + 1.3, 6.35), (r, 7.0), (r, 8.6)),
        ((r, 10.2), (mid + 1.0, 11.0), (mid, 11.0)),
        ((mid - 1.3, 11.0), (0.7, 10.5), (0.35, 9.0)),
    )
    return clip(stroke(spine, STEM + 0.1), 0.0, 0.0, width, CAP)


def letter_k(width):
    arm = stroke([(STEM - 0.6, 8.3), (width - 0.9, -1.2)], DIAGONAL)
    leg = stroke([(STEM + 0.9, 5.0), (width - 0.3, CAP + 1.2)], DIAGONAL)
    return union(rect(0.0, 0.0, STEM, CAP), clip(union(arm, leg), STEM - 0.5, 0.0, width, CAP))


def shifted(shape, dx):
    return lambda x, y: shape(x - dx, y)


# The word and where each letter starts, in pixels from the first column of
# the lettering; the pairs W-A, A-V and V-E are kerned.
LOGO_LETTERS = [
    (letter_w(11.0), 0.0),
    (letter_a(9.0), 9.6),
    (letter_v(9.0), 17.6),
    (letter_e(6.0), 27.0),
    (letter_d(8.4), 34.0),
    (letter_e(6.0), 43.0),
    (letter_s(7.2), 50.0),
    (letter_k(8.0), 58.0),
]
LOGO_TEXT_WIDTH = 66  # columns 7 to 72


def lerp(a, b, t):
    return a + (b - a) * t


def coverage_map(shape):
    """Coverage 0..1 of every logo pixel, from SUBSAMPLES^2 point samples."""
    n = SUBSAMPLES
    offsets = [(i + 0.5) / n for i in range(n)]
    cover = []
    for row in range(LOGO_HEIGHT):
        line = []
        for col in range(LOGO_WIDTH):
            hits = 0
            for oy in offsets:
                for ox in offsets:
                    if shape(col - LOGO_TEXT_LEFT + ox, row - LOGO_TEXT_TOP + oy):
                        hits += 1
            line.append(hits / (n * n))
        cover.append(line)
    return cover


def blurred_shadow(cover):
    """The lettering's coverage moved one pixel right and down and softened
    with a 3 x 3 binomial filter."""
    weights = ((1, 2, 1), (2, 4, 2), (1, 2, 1))
    shadow = []
    for row in range(LOGO_HEIGHT):
        line = []
        for col in range(LOGO_WIDTH):
            total = 0.0
            for j in range(3):
                for i in range(3):
                    y, x = row - 1 + j - 1, col - 1 + i - 1
                    if 0 <= y < LOGO_HEIGHT and 0 <= x < LOGO_WIDTH:
                        total += weights[j][i] * cover[y][x]
            line.append(total / 16.0)
        shadow.append(line)
    return shadow


def logo_pixels():
    """Rows of (r, g, b), top row first."""
    shape = union(*(shifted(glyph, x) for glyph, x in LOGO_LETTERS))
    cover = coverage_map(shape)
    shadow = blurred_shadow(cover)
    last = LOGO_TEXT_LEFT + LOGO_TEXT_WIDTH - 1
    rows = []
    for row in range(LOGO_HEIGHT):
        line = []
        for col in range(LOGO_WIDTH):
            t = min(max((col - LOGO_TEXT_LEFT) / (last - LOGO_TEXT_LEFT), 0.0), 1.0)
            ink = [lerp(d, p, t) for d, p in zip(DARK_RED, PURE_RED)]
            s = shadow[row][col] * SHADOW_OPACITY
            back = [lerp(w, g, s) for w, g in zip(WHITE, SHADOW)]
            c = cover[row][col]
            line.append(tuple(int(lerp(b, i, c) + 0.5) for b, i in zip(back, ink)))
        rows.append(line)
    return rows


def make_bmp(rows):
    """A complete 24-bit uncompressed BMP file, rows stored bottom-up."""
    height = len(rows)
    width = len(rows[0])
    stride = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for line in reversed(rows):
        start = len(pixels)
        for r, g, b in line:
            pixels += bytes((b, g, r))
        pixels += bytes(stride - (len(pixels) - start))
    info = struct.pack(
        "<IiiHHIIiiII",
        40,  # biSize
        width,
        height,  # positive: bottom-up
        1,  # biPlanes
        24,  # biBitCount
        0,  # biCompression: BI_RGB
        len(pixels),  # biSizeImage
        11811,  # biXPelsPerMeter (300 dpi)
        11811,  # biYPelsPerMeter
        0,  # biClrUsed
        0,  # biClrImportant
    )
    offset = 14 + len(info)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + bytes(pixels)


# --- Output ----------------------------------------------------------------


def all_pictures():
    """File name -> contents, for every picture file of this folder."""
    files = {}
    for name, shape in (
        ("sine", SINE),
        ("triangle", TRIANGLE),
        ("sawtooth", SAWTOOTH),
        ("square", SQUARE),
    ):
        files[name + "_up.ico"] = make_icon(shape, GREY)
        files[name + "_down.ico"] = make_icon(shape, RED)
    files["logo.bmp"] = make_bmp(logo_pixels())
    return files


def main(argv):
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    stale = []
    for name, data in sorted(all_pictures().items()):
        path = os.path.join(HERE, name)
        if check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except OSError:
                stale.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
