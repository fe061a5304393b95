"""Colours and pictures of the main window, pixel by pixel in screenshots
(the harness turns font smoothing off, so text pixels have exact colours):
the frequency fields, the waveform pictures of the picture toggles while up,
down and held, the logo, and channel 1 switched on."""
import os
from pathlib import Path

import pytest

from harness.bmp import decode_bmp24
from harness.controls import WAVEFORM_TOGGLES, Control
from harness.panel import settle
from harness.screenshots import save_png, take_screenshot
from harness.settings_files import settings_with
from harness.window_pixels import area, client_pixels, control_pixels, outer_pixels, screenshot_until

REPO = Path(__file__).resolve().parents[2]

BLACK = (0, 0, 0)
YELLOW = (255, 255, 51)
GREEN = (68, 255, 34)
GREY_LINE = (154, 150, 150)
RED_LINE = (239, 12, 12)
HIGHLIGHT = (192, 192, 192)

# X: line colour, o: highlight, dot: transparent (the button face shows).
SHAPES = {
    1: ["................",   # sine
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
        "................"],
    2: ["................",   # triangle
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
        "................"],
    3: ["................",   # sawtooth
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
        "................"],
    4: ["................",   # square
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
        "................"],
}
PICTURE_SIZE = 16
AT_REST = (6, 7)    # the picture's top-left corner in a 29 x 30 toggle
HELD = (7, 8)       # while the mouse button is held on it
FACE_SAMPLE = (4, 15)   # inside the border and the focus rectangle, left of the picture


def expected_picture(form, line, face):
    colours = {"X": line, "o": HIGHLIGHT, ".": face}
    return [[colours[mark] for mark in row] for row in SHAPES[form]]


def picture_mismatches(toggle_pixels, form, line, corner):
    """Where the toggle's pixels differ from the picture drawn at `corner`
    over the face colour; also the face around the picture must be plain."""
    face = toggle_pixels.pixel(*FACE_SAMPLE)
    expected = expected_picture(form, line, face)
    x0, y0 = corner
    wrong = []
    for y in range(PICTURE_SIZE):
        for x in range(PICTURE_SIZE):
            seen = toggle_pixels.pixel(x0 + x, y0 + y)
            if seen != expected[y][x]:
                wrong.append(((x, y), seen, expected[y][x]))
    # A one-pixel ring around the picture shows only the face: the picture
    # stands exactly there and nothing else is drawn near it.
    for x in range(x0 - 1, x0 + PICTURE_SIZE + 1):
        for y in (y0 - 1, y0 + PICTURE_SIZE):
            if toggle_pixels.pixel(x, y) != face:
                wrong.append(((x - x0, y - y0), toggle_pixels.pixel(x, y), face))
    for y in range(y0, y0 + PICTURE_SIZE):
        for x in (x0 - 1, x0 + PICTURE_SIZE):
            if toggle_pixels.pixel(x, y) != face:
                wrong.append(((x - x0, y - y0), toggle_pixels.pixel(x, y), face))
    return wrong


def describe(wrong):
    return f"{len(wrong)} pixels differ ((x, y) in the picture, seen, expected), first: {wrong[:6]}"


def test_frequency_fields_show_yellow_digits_on_black(panel, wine_session):
    run = panel.run_panel()
    window = run.wait_window()
    client = client_pixels(take_screenshot(wine_session.screen.display, panel.scratch / "fields.png"), window)
    for control_id in (Control.FreqEdit1, Control.FreqEdit2):
        field = control_pixels(client, window.control(control_id))
        inside = area(field, 2, 2, field.width - 4, field.height - 4)   # within the sunken edge
        colours = inside.colours()
        assert set(colours) == {BLACK, YELLOW}, f"field {control_id}: colours {colours}"
        assert colours[YELLOW] > 50, f"field {control_id}: hardly any text"
    run.close()
    assert run.wait() == 0


@pytest.mark.parametrize("form", [1, 2, 3, 4])
def test_picture_toggles_show_grey_pictures_while_up_and_red_ones_while_down(panel, wine_session, form):
    # Both channels with the same waveform: toggle `form` down, the others up.
    panel.write_settings(settings_with(Form1=form, Form2=form))
    run = panel.run_panel()
    window = run.wait_window()
    client = client_pixels(take_screenshot(wine_session.screen.display, panel.scratch / "toggles.png"), window)
    for channel, toggles in WAVEFORM_TOGGLES.items():
        for k, control_id in enumerate(toggles, 1):
            toggle = window.control(control_id)
            assert toggle.down == (k == form)
            line = RED_LINE if toggle.down else GREY_LINE
            wrong = picture_mismatches(control_pixels(client, toggle), k, line, AT_REST)
            assert not wrong, f"channel {channel}, waveform {k}: {describe(wrong)}"
    # Channel 2's toggles look exactly like channel 1's.
    for first, second in zip(WAVEFORM_TOGGLES[1], WAVEFORM_TOGGLES[2]):
        assert (control_pixels(client, window.control(first)).data
                == control_pixels(client, window.control(second)).data)
    run.close()
    assert run.wait() == 0


def test_held_toggle_shows_its_pressed_picture_moved_and_releasing_outside_changes_nothing(panel, wine_session):
    settings = settings_with(Form1=1)
    panel.write_settings(settings)
    run = panel.run_panel()
    window = run.wait_window()
    toggle = window.control(WAVEFORM_TOGGLES[1][1])   # triangle, up
    x, y = toggle.rect[:2]
    display = wine_session.screen.display

    def toggle_area(shot):
        return area(client_pixels(shot, window), x, y, toggle.geometry[2], toggle.geometry[3])

    panel.input.mouse_down(*toggle.centre)
    try:
        held = screenshot_until(display, panel.scratch / "held.png",
                                lambda shot: not picture_mismatches(toggle_area(shot), 2, RED_LINE, HELD))
        wrong = picture_mismatches(toggle_area(held), 2, RED_LINE, HELD)
        assert not wrong, f"held: {describe(wrong)}"
    finally:
        panel.input.mouse_up_at(1000, 700)   # released far outside the toggle
    panel.input.park_mouse()
    released = screenshot_until(display, panel.scratch / "released.png",
                                lambda shot: not picture_mismatches(toggle_area(shot), 2, GREY_LINE, AT_REST))
    wrong = picture_mismatches(toggle_area(released), 2, GREY_LINE, AT_REST)
    assert not wrong, f"released: {describe(wrong)}"
    window = settle(run, lambda w: True)
    assert [window.control(c).down for c in WAVEFORM_TOGGLES[1]] == [True, False, False, False]
    run.close()
    assert run.wait() == 0
    # No click reached the panel: it would have recorded waveform 2.
    assert panel.settings_bytes() == settings
    assert not panel.settings_written_since_setup()


def test_logo_is_the_picture_file_pixel_for_pixel(panel, wine_session):
    logo = decode_bmp24((REPO / "ui" / "images" / "logo.bmp").read_bytes())
    assert (logo.width, logo.height) == (81, 18)
    run = panel.run_panel()
    window = run.wait_window()
    client = client_pixels(take_screenshot(wine_session.screen.display, panel.scratch / "logo.png"), window)
    shown = area(client, 10, 270, 81, 18)
    wrong = [((x, y), shown.pixel(x, y), logo.pixel(x, y))
             for y in range(18) for x in range(81) if shown.pixel(x, y) != logo.pixel(x, y)]
    assert not wrong, f"{len(wrong)} pixels differ ((x, y), seen, in the file), first: {wrong[:6]}"
    run.close()
    assert run.wait() == 0


def test_channel_1_switched_on_shows_green_digits_the_off_caption_and_a_red_sine(panel, wine_session):
    """Also leaves screenshots of the whole window, before and after, in
    $WAVEDESK_E2E_SCREENSHOTS (panel.png, panel-on.png) when that is set."""
    keep = os.environ.get("WAVEDESK_E2E_SCREENSHOTS")
    display = wine_session.screen.display
    run = panel.run_panel()
    window = run.wait_window()
    if keep:
        save_png(outer_pixels(take_screenshot(display, panel.scratch / "panel.png"), window),
                 Path(keep) / "panel.png")

    window = run.click(3)
    window = settle(run, lambda w: w.control(Control.OnButton1).text == "Выкл.")
    assert window.control(Control.OnButton1).text == "Выкл."
    assert window.control(Control.OnButton1).down

    def field_colours(shot):
        field = control_pixels(client_pixels(shot, window), window.control(Control.FreqEdit1))
        return area(field, 2, 2, field.width - 4, field.height - 4).colours()

    shot = screenshot_until(display, panel.scratch / "on.png", lambda s: set(field_colours(s)) == {BLACK, GREEN})
    assert set(field_colours(shot)) == {BLACK, GREEN}
    client = client_pixels(shot, window)
    sine = control_pixels(client, window.control(WAVEFORM_TOGGLES[1][0]))
    wrong = picture_mismatches(sine, 1, RED_LINE, AT_REST)
    assert not wrong, describe(wrong)
    # Channel 2 is untouched: still yellow.
    field2 = control_pixels(client, window.control(Control.FreqEdit2))
    assert set(area(field2, 2, 2, field2.width - 4, field2.height - 4).colours()) == {BLACK, YELLOW}
    if keep:
        save_png(outer_pixels(shot, window), Path(keep) / "panel-on.png")
    run.close()
    assert run.wait() == 0
