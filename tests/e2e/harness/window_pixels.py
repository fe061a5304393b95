"""Pixels of the main window cut out of a screenshot: its client area, a
control's rectangle in it, the whole window, and screenshots taken until
they show what a test waits for."""
import time

from .screenshots import Pixels, take_screenshot

SCREENSHOT_TIMEOUT = 5   # from a key press or click to what it shows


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



def screenshot_until(display, path, condition, timeout=SCREENSHOT_TIMEOUT):
    """Takes screenshots until condition(shot) holds or time is up; returns the
    last one, so that the caller's assertion shows what was on the screen."""
    deadline = time.monotonic() + timeout
    while True:
        shot = take_screenshot(display, path)
        if condition(shot) or time.monotonic() >= deadline:
            return shot
        time.sleep(0.05)
