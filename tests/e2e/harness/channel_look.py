"""What a screenshot shows of the two channel panels: the colours inside each
frequency field and the line colour of each waveform toggle's picture."""
from .controls import CHANNELS

TEXT_OFF = (255, 255, 51)       # yellow: frequency text of a channel that is off
TEXT_ON = (68, 255, 34)         # green: of a channel that is on
FIELD_BACKGROUND = (0, 0, 0)
PICTURE_UP = (154, 150, 150)    # grey line of a waveform toggle that is up
PICTURE_DOWN = (239, 12, 12)    # red line of one that is down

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
