"""The panel laid out again while it runs, when its window's scale changes:
WM_DPICHANGED delivered to the real window as Windows sends it when the
window moves to a monitor of another scale or the user sets another one,
96 -> 144 -> 192 -> 120 -> 96 pixels per inch in the session of 96. At each
step the window takes the suggested rectangle; its client area and every
control are the start-up layout at that scale; every text is drawn whole in
the font of that scale; the pictures are repeated by the whole factor that
fits, centred; the fields' texts and colours, the channel that is on, the
waveforms down and the focus stay as they were, nothing is sent and nothing
written. Back at 96 the client area is what it was, pixel for pixel.
$WAVEDESK_E2E_SCREENSHOTS, when set, receives panel-96-to-144dpi.png: the
whole window after the change from 96 to 144."""
import os
from pathlib import Path

from conftest import REPO
from harness.bmp import decode_bmp24
from harness.channel_driver import ChannelDriver
from harness.controls import WAVEFORM_TOGGLES, Control
from harness.dpi import LAYOUT_DPI, change_scale, font_pixels, picture_place, repeated, scaled_all
from harness.screenshots import save_png, take_screenshot
from harness.settings_files import settings_with
from harness.text_ink import box_size, ink_box
from harness.window_pixels import area, client_pixels, control_pixels, outer_pixels, screenshot_until
from test_dpi_scaling import GUI, LARGE, LOGO_SIZE, SMALL, describe, text_region, toggle_picture_mismatches
from test_main_window import CLIENT_SIZE, CONTROLS, FIELD1, FIELD2
from test_window_pictures import GREEN, GREY_LINE, RED_LINE, YELLOW

STEPS = (144, 192, 120, LAYOUT_DPI)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
FORMS = {1: 2, 2: 4}   # the waveform down in each channel
FIELDS = ("1000", "777")   # channel 1 on with its stored 1000; 777 typed into field 2, not applied
# Channel 1 switched on with 1000 Hz and the default settings.
FRAME_1000_HZ = bytes.fromhex("03 9C C4 20 00")

# control: (font, ink colour, where its text lies: see test_dpi_scaling.text_region)
TEXTS = {
    Control.FreqEdit1: (LARGE, GREEN, "inside"),
    Control.FreqLabel1: (LARGE, BLACK, "whole"),
    Control.SetButton1: (GUI, BLACK, "inside"),
    Control.OnButton1: (SMALL, WHITE, "inside"),    # "Выкл.", down: white on the face of the theme
    Control.GenFrame1: (LARGE, BLACK, "title"),
    Control.GenFrame2: (LARGE, BLACK, "title"),
    Control.OnButton2: (SMALL, BLACK, "inside"),    # "Вкл."
    Control.FreqLabel2: (LARGE, BLACK, "whole"),
    Control.FreqEdit2: (LARGE, YELLOW, "inside"),
    Control.SetButton2: (GUI, BLACK, "inside"),
}


def font_argument(font, dpi):
    """The font of the panel at `dpi` in the inspector's terms: the Set
    buttons' copy of the stock GUI font grows from the system's 96."""
    return f"gui@{dpi}" if font == GUI else str(font_pixels(font, dpi))


# The focused Set button's dotted rectangle lies 3 pixels inside its edge at
# every scale (Wine's theme draws it so): its text is looked for within it.
FOCUS_CLEAR = 4

# What each control shows: the table's texts but for the fields and channel 1's toggle.
SHOWN = {FIELD1: FIELDS[0], FIELD2: FIELDS[1]}


def check_layout(window, dpi):
    """Every control of the table and no other, each at its rectangle of the
    start-up layout at `dpi`, showing the text it showed before."""
    assert sorted(c.id for c in window.children()) == sorted(CONTROLS)
    for control_id, (_, _, geometry, text) in CONTROLS.items():
        c = window.control(control_id)
        assert c.geometry == scaled_all(geometry, dpi), f"{control_id.name} at {dpi} DPI"
        want = "Выкл." if control_id == Control.OnButton1 else SHOWN.get(text, text)
        assert c.text == want, f"{control_id.name} at {dpi} DPI"


def check_state(window):
    """What the change of scale must leave alone: channel 1 on, channel 2
    off, one waveform down in each, the focus on SetButton2."""
    assert window.control(Control.OnButton1).down and window.control(Control.OnButton1).text == "Выкл."
    assert not window.control(Control.OnButton2).down and window.control(Control.OnButton2).text == "Вкл."
    for channel, form in FORMS.items():
        down = [k for k, c in enumerate(WAVEFORM_TOGGLES[channel], 1) if window.control(c).down]
        assert down == [form], f"channel {channel}: waveform toggles down: {down}"
    assert window.focus == Control.SetButton2


def picture_mismatches(client, window, dpi):
    """{what: the pixels that differ} for every waveform toggle and the logo."""
    wrong = {}
    for channel, form in FORMS.items():
        for k, control_id in enumerate(WAVEFORM_TOGGLES[channel], 1):
            line = RED_LINE if k == form else GREY_LINE
            toggle = control_pixels(client, window.control(control_id))
            found = toggle_picture_mismatches(toggle, k, line, dpi)
            if found:
                wrong[f"channel {channel}, waveform {k}"] = found
    logo = decode_bmp24((REPO / "ui" / "images" / "logo.bmp").read_bytes())
    factor, (dx, dy) = picture_place(LOGO_SIZE, dpi)
    big = repeated(logo.rows(), factor)
    shown = control_pixels(client, window.control(Control.LogoImage))
    found = []
    for y in range(shown.height):
        for x in range(shown.width):
            inside = 0 <= x - dx < factor * LOGO_SIZE[0] and 0 <= y - dy < factor * LOGO_SIZE[1]
            want = big[y - dy][x - dx] if inside else logo.pixel(0, 0)
            if shown.pixel(x, y) != want:
                found.append(((x, y), shown.pixel(x, y), want))
    if found:
        wrong["logo"] = found
    return wrong


def test_every_change_of_scale_lays_the_panel_out_again_and_96_gives_the_start_up_layout(
        panel, wine_session, gen):
    panel.write_settings(settings_with(Form1=FORMS[1], Form2=FORMS[2]))
    stored = panel.settings_bytes()
    run = panel.run_panel()
    run.wait_window()
    driver = ChannelDriver(run)
    driver.click(Control.OnButton1)
    assert gen.wait_for(len(FRAME_1000_HZ)) == FRAME_1000_HZ
    driver.type_into(2, FIELDS[1])
    panel.input.key("Tab")   # from field 2 to its Set button: no caret blinks in the screenshots
    window = driver._settle(lambda w: w.focus == Control.SetButton2, "the focus on SetButton2")
    check_state(window)
    display = wine_session.screen.display
    start_up = client_pixels(take_screenshot(display, panel.scratch / "start-up.png"), window)

    ink_alone = {}
    for dpi in STEPS:
        suggested = change_scale(panel.inspector, window, dpi, CLIENT_SIZE, wine_session.screen_size)
        window = run.refresh()
        where = f"after the change to {dpi} DPI"
        assert window.rect == suggested, where
        left, top, right, bottom = window.client
        assert (right - left, bottom - top) == scaled_all(CLIENT_SIZE, dpi), where
        check_layout(window, dpi)
        check_state(window)

        shot = screenshot_until(display, panel.scratch / f"{dpi}dpi.png",
                                lambda s: not picture_mismatches(client_pixels(s, window), window, dpi))
        client = client_pixels(shot, window)
        wrong = picture_mismatches(client, window, dpi)
        assert not wrong, f"{where}: " + "; ".join(f"{what}: {describe(px)}" for what, px in wrong.items())
        for control_id, (font, colour, look) in TEXTS.items():
            text = window.control(control_id).text
            region, _ = text_region(window, client, control_id, look, dpi)
            if control_id == window.focus:
                x, y, width, height = window.control(control_id).geometry
                region = area(client, x + FOCUS_CLEAR, y + FOCUS_CLEAR, width - 2 * FOCUS_CLEAR,
                              height - 2 * FOCUS_CLEAR)
            seen = ink_box(region, lambda pixel: pixel == colour)
            assert seen is not None, f"{where}: no {colour} text in {control_id.name}"
            key = (font_argument(font, dpi), text)
            if key not in ink_alone:
                ink_alone[key] = panel.inspector.text_ink(*key)
            assert box_size(seen) == box_size(ink_alone[key]), \
                f"{where}: {control_id.name} ({text!r}) inks {seen}, alone in its font {ink_alone[key]}"
        keep = os.environ.get("WAVEDESK_E2E_SCREENSHOTS")
        if keep and dpi == STEPS[0]:
            save_png(outer_pixels(shot, window), Path(keep) / f"panel-96-to-{dpi}dpi.png")

    # Back at 96: the start-up's pixels, every one.
    differ = sum(1 for i in range(0, len(start_up.data), 3) if client.data[i:i + 3] != start_up.data[i:i + 3])
    assert (client.width, client.height) == (start_up.width, start_up.height)
    assert differ == 0, f"back at 96 DPI {differ} pixels of the client area differ from the start-up's"

    run.close()
    assert run.wait() == 0
    assert gen.received() == FRAME_1000_HZ   # only the switch-on's frame
    # The switch-on stored channel 1's unchanged values; field 2's text was never applied.
    assert panel.settings_bytes() == stored
