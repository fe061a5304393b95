"""The panel on displays of 120, 144 and 192 pixels per inch, each in a Wine
session of its own on a screen of that density: the window and all controls
at the 96-DPI layout scaled by MulDiv, every text whole inside its control,
the pictures sharp (each pixel repeated by a whole factor) at their scaled
places, the held toggle's picture moved by the scaled offset, and clicks
where the controls are seen doing what they do at 96.
$WAVEDESK_E2E_SCREENSHOTS, when set, receives panel-DPIdpi.png: the whole
window after start-up."""
import os
from pathlib import Path

import pytest

from conftest import REPO, panel_exe
from harness import win32_helpers
from harness.bmp import decode_bmp24
from harness.controls import WAVEFORM_TOGGLES, Control
from harness.dpi import dpi_session, font_pixels, fresh_panel, picture_place, repeated, scaled, scaled_all
from harness.panel import settle
from harness.screenshots import save_png, take_screenshot
from harness.settings_files import settings_with
from harness.text_ink import box_size, ink_box
from harness.window_pixels import area, client_pixels, control_pixels, outer_pixels, screenshot_until
from test_main_window import check_controls, check_toggles, check_window
from test_window_pictures import GREY_LINE, PICTURE_SIZE, RED_LINE, expected_picture

DPIS = (120, 144, 192)

LARGE, SMALL, GUI = 16, 14, "gui"   # font points, or the system's default control font
BLACK = (0, 0, 0)
YELLOW = (255, 255, 51)

# control: (font, ink colour, what to look in: "whole" control, "inside" its edge or
# border, or "title" strip of a frame above the controls it holds)
TEXTS = {
    Control.FreqEdit1: (LARGE, YELLOW, "inside"),   # "1000"
    Control.FreqLabel1: (LARGE, BLACK, "whole"),    # "Частота, Гц"
    Control.SetButton1: (GUI, BLACK, "inside"),     # "Установить"
    Control.OnButton1: (SMALL, BLACK, "inside"),    # "Вкл."
    Control.GenFrame1: (LARGE, BLACK, "title"),     # "Генератор 1"
    Control.GenFrame2: (LARGE, BLACK, "title"),
    Control.OnButton2: (SMALL, BLACK, "inside"),
    Control.FreqLabel2: (LARGE, BLACK, "whole"),
    Control.FreqEdit2: (LARGE, YELLOW, "inside"),   # "2000"
    Control.SetButton2: (GUI, BLACK, "inside"),
}
EDGE = 2   # the sunken edge of a field, the border of a button, at 96 DPI
# The controls inside each frame.
FRAME_CONTENTS = {
    Control.GenFrame1: (Control.FreqEdit1, Control.FreqLabel1, Control.SetButton1, Control.OnButton1,
                        *WAVEFORM_TOGGLES[1]),
    Control.GenFrame2: (Control.OnButton2, Control.FreqLabel2, Control.FreqEdit2, Control.SetButton2,
                        *WAVEFORM_TOGGLES[2]),
}

LOGO_SIZE = (81, 18)
TOGGLE_SIZE = (29, 30)
FACE_SAMPLE = (4, 15)   # in a 29 x 30 toggle at 96 DPI: left of its picture


@pytest.fixture(scope="module", params=DPIS, ids=[f"{dpi}dpi" for dpi in DPIS])
def density(request):
    """(pixels per inch, session, inspector): one Wine session per density for
    the whole run, kept on disk when one of its tests failed."""
    dpi = request.param
    exe = panel_exe()
    helpers = win32_helpers.locate([exe.parent], REPO / "build" / "e2e" / "helpers")
    failed_before = request.session.testsfailed
    keep = lambda: request.session.testsfailed > failed_before   # noqa: E731
    with dpi_session(dpi, exe, helpers, keep) as (session, inspector):
        yield dpi, session, inspector


@pytest.fixture
def dense_panel(density, request):
    dpi, session, inspector = density
    panel = fresh_panel(session, inspector, request.node.name.replace("[", "-").rstrip("]"))
    try:
        yield dpi, session, panel
    finally:
        panel.cleanup()


def font_argument(font, dpi):
    return font if font == GUI else str(font_pixels(font, dpi))


def text_region(window, client, control_id, look, dpi):
    """The pixels where the control's text must lie whole, and that region's
    top-left corner in the client area."""
    c = window.control(control_id)
    x, y, width, height = c.geometry
    if look == "inside":
        edge = scaled(EDGE, dpi)
        x, y, width, height = x + edge, y + edge, width - 2 * edge, height - 2 * edge
    elif look == "title":
        inner_top = min(window.control(i).geometry[1] for i in FRAME_CONTENTS[control_id])
        height = inner_top - y
    return area(client, x, y, width, height), (x, y)


def test_window_and_every_control_scale_and_every_text_is_whole(dense_panel):
    dpi, session, panel = dense_panel
    run = panel.run_panel()
    window = run.wait_window()
    check_window(window, dpi)
    check_controls(window, ("1000", "2000"), dpi)
    check_toggles(window, (1, 1))

    shot = take_screenshot(session.screen.display, panel.scratch / "texts.png")
    keep = os.environ.get("WAVEDESK_E2E_SCREENSHOTS")
    if keep:
        save_png(outer_pixels(shot, window), Path(keep) / f"panel-{dpi}dpi.png")
    client = client_pixels(shot, window)
    for control_id, (font, colour, look) in TEXTS.items():
        text = window.control(control_id).text
        where = f"{control_id.name} ({text!r}) at {dpi} DPI"
        region, _ = text_region(window, client, control_id, look, dpi)
        seen = ink_box(region, lambda pixel: pixel == colour)
        assert seen is not None, f"{where}: no text in {look} of the control"
        # Drawn alone in the same font by the same system, the text inks a box
        # of this size: a smaller one is cut, a taller one wrapped.
        alone = panel.inspector.text_ink(font_argument(font, dpi), text)
        assert box_size(seen) == box_size(alone), f"{where}: ink {seen} in the control, {alone} alone"
    run.close()
    assert run.wait() == 0


def toggle_picture_mismatches(toggle, form, line, dpi, held=False):
    """Where the toggle's pixels differ from the 16 x 16 picture repeated by
    the whole factor, centred in its scaled place (moved by the scaled held
    offset while held), with a ring of plain face around it."""
    factor, (dx, dy) = picture_place((PICTURE_SIZE, PICTURE_SIZE), dpi)
    shift = scaled(1, dpi) if held else 0
    x0 = scaled((TOGGLE_SIZE[0] - PICTURE_SIZE) // 2, dpi) + dx + shift
    y0 = scaled((TOGGLE_SIZE[1] - PICTURE_SIZE) // 2, dpi) + dy + shift
    face = toggle.pixel(*scaled_all(FACE_SAMPLE, dpi))
    expected = repeated(expected_picture(form, line, face), factor)
    side = factor * PICTURE_SIZE
    wrong = []
    for y in range(-1, side + 1):
        for x in range(-1, side + 1):
            inside = 0 <= x < side and 0 <= y < side
            want = expected[y][x] if inside else face
            seen = toggle.pixel(x0 + x, y0 + y)
            if seen != want:
                wrong.append(((x, y), seen, want))
    return wrong


def describe(wrong):
    return f"{len(wrong)} pixels differ ((x, y) from the picture's corner, seen, expected), first: {wrong[:6]}"


def test_pictures_are_repeated_by_a_whole_factor_at_their_scaled_places(dense_panel):
    dpi, session, panel = dense_panel
    panel.write_settings(settings_with(Form1=2, Form2=4))
    run = panel.run_panel()
    window = run.wait_window()
    client = client_pixels(take_screenshot(session.screen.display, panel.scratch / "pictures.png"), window)
    for channel, form in ((1, 2), (2, 4)):
        for k, control_id in enumerate(WAVEFORM_TOGGLES[channel], 1):
            toggle = window.control(control_id)
            assert toggle.down == (k == form)
            line = RED_LINE if toggle.down else GREY_LINE
            wrong = toggle_picture_mismatches(control_pixels(client, toggle), k, line, dpi)
            assert not wrong, f"{dpi} DPI, channel {channel}, waveform {k}: {describe(wrong)}"

    # The logo fills its scaled place: repeated, centred, the rest in its own
    # top-left colour.
    logo = decode_bmp24((REPO / "ui" / "images" / "logo.bmp").read_bytes())
    factor, (dx, dy) = picture_place(LOGO_SIZE, dpi)
    big = repeated(logo.rows(), factor)
    shown = control_pixels(client, window.control(Control.LogoImage))
    assert (shown.width, shown.height) == scaled_all(LOGO_SIZE, dpi)
    wrong = []
    for y in range(shown.height):
        for x in range(shown.width):
            inside = 0 <= x - dx < factor * LOGO_SIZE[0] and 0 <= y - dy < factor * LOGO_SIZE[1]
            want = big[y - dy][x - dx] if inside else logo.pixel(0, 0)
            if shown.pixel(x, y) != want:
                wrong.append(((x, y), shown.pixel(x, y), want))
    assert not wrong, f"logo at {dpi} DPI: {describe(wrong)}"
    run.close()
    assert run.wait() == 0


def test_held_toggle_moves_its_pressed_picture_by_the_scaled_offset(dense_panel):
    dpi, session, panel = dense_panel
    panel.write_settings(settings_with(Form1=1))
    run = panel.run_panel()
    window = run.wait_window()
    toggle = window.control(WAVEFORM_TOGGLES[1][1])   # triangle, up

    def toggle_area(shot):
        return control_pixels(client_pixels(shot, window), toggle)

    panel.input.mouse_down(*toggle.centre)
    try:
        held = screenshot_until(session.screen.display, panel.scratch / "held.png",
                                lambda s: not toggle_picture_mismatches(toggle_area(s), 2, RED_LINE, dpi, True))
        wrong = toggle_picture_mismatches(toggle_area(held), 2, RED_LINE, dpi, True)
        assert not wrong, f"held at {dpi} DPI: {describe(wrong)}"
    finally:
        panel.input.mouse_up_at(*panel.input.park_point)   # released outside the toggle
    released = screenshot_until(session.screen.display, panel.scratch / "released.png",
                                lambda s: not toggle_picture_mismatches(toggle_area(s), 2, GREY_LINE, dpi))
    wrong = toggle_picture_mismatches(toggle_area(released), 2, GREY_LINE, dpi)
    assert not wrong, f"released at {dpi} DPI: {describe(wrong)}"
    run.close()
    assert run.wait() == 0


# Channel 1 switched on with the first start's 1000 Hz.
FRAME_1000_HZ = bytes.fromhex("03 9C C4 20 00")
GREEN = (68, 255, 34)


def test_clicks_where_the_controls_are_seen_do_what_they_do_at_96(dense_panel):
    dpi, session, panel = dense_panel
    session.gen.drain()
    run = panel.run_panel()
    run.wait_window()
    window = run.click(3)   # OnButton1
    window = settle(run, lambda w: w.control(Control.OnButton1).text == "Выкл.")
    assert window.control(Control.OnButton1).text == "Выкл." and window.control(Control.OnButton1).down
    assert session.gen.wait_for(len(FRAME_1000_HZ)) == FRAME_1000_HZ
    window = run.click(WAVEFORM_TOGGLES[1][2])   # sawtooth
    window = settle(run, lambda w: [w.control(c).down for c in WAVEFORM_TOGGLES[1]] == [False, False, True, False])
    assert [window.control(c).down for c in WAVEFORM_TOGGLES[1]] == [False, False, True, False]
    shot = screenshot_until(session.screen.display, panel.scratch / "on.png",
                            lambda s: YELLOW not in control_pixels(client_pixels(s, window), window.control(Control.FreqEdit1)).colours())
    colours = control_pixels(client_pixels(shot, window), window.control(Control.FreqEdit1)).colours()
    assert GREEN in colours and YELLOW not in colours, f"field 1 at {dpi} DPI: colours {colours}"
    run.close()
    assert run.wait() == 0
    assert session.gen.received() == FRAME_1000_HZ   # the waveform is not sent
    assert b"Form1 = 3" in panel.settings_bytes()
