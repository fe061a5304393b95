"""The title bar as a first run on a fresh machine shows it. Wine draws the
close button's cross as a character of its own Marlett font (Debian's
fonts-wine, which an install without recommended packages leaves out);
without that font it draws the same character, the letter "r", in some other
font (the harness gives its prefix Wine's fonts as scripts/run-panel does,
when they are installed). The cross is told from a letter by its shape: its ink is the same
mirrored left to right and top to bottom, and fills the corners and the middle
of its box."""
from harness.screenshots import save_png, take_screenshot

INK = (0, 0, 0)          # the glyph; the button's face and edges are greys, the title bar blue
AROUND = (10, 9)         # half the width and height of the crop around the button's middle
SMALLEST_CROSS = 5       # pixels each way at 96 pixels per inch (Marlett draws 8 by 8)


def ink_of(pixels):
    return {(x, y) for y in range(pixels.height) for x in range(pixels.width) if pixels.pixel(x, y) == INK}


def picture(ink, width, height):
    return "\n".join("".join("#" if (x, y) in ink else "." for x in range(width)) for y in range(height))


def test_close_button_shows_a_cross_not_the_letter_r(panel, wine_session):
    run = panel.run_panel()
    window = run.wait_window()
    assert window.close_button is not None, "the title bar has no close button"
    x, y = window.close_button
    shot = take_screenshot(wine_session.screen.display, panel.scratch / "title-bar.png")
    dx, dy = AROUND
    button = shot.crop(x - dx, y - dy, 2 * dx + 1, 2 * dy + 1)
    save_png(button, panel.scratch / "close-button.png")
    ink = ink_of(button)
    drawn = picture(ink, button.width, button.height) + "\n(is fonts-wine installed? scripts/install-deps.sh)"
    assert ink, f"nothing is drawn on the close button:\n{drawn}"
    left, right = min(i for i, _ in ink), max(i for i, _ in ink)
    top, bottom = min(j for _, j in ink), max(j for _, j in ink)
    assert ink == {(left + right - i, j) for i, j in ink}, f"not a cross (left and right differ):\n{drawn}"
    assert ink == {(i, top + bottom - j) for i, j in ink}, f"not a cross (top and bottom differ):\n{drawn}"
    middle = ((left + right) // 2, (top + bottom) // 2)
    for point in ((left, top), (right, top), (left, bottom), (right, bottom), middle):
        assert point in ink, f"not a cross (no ink at {point}):\n{drawn}"
    assert right - left + 1 >= SMALLEST_CROSS and bottom - top + 1 >= SMALLEST_CROSS, f"too small:\n{drawn}"
    run.close()
    assert run.wait() == 0
