"""The ink of text in pixels: where the first glyph of a line is, and the box
around every pixel of ink."""
from .screenshots import Pixels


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
