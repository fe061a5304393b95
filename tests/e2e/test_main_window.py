"""The main window and its controls, read from the running panel through the
window system; the sizes of its fonts, measured in screenshots at 96 and 120
pixels per inch (the layout grows with them); its texts under an English and
a Russian locale; and the three ways a user closes it."""
import dataclasses

import pytest

from harness.controls import ON_BUTTONS, WAVEFORM_TOGGLES, Control
from harness.dpi import LAYOUT_DPI, log_pixels, scaled_all
from harness.fonts import arial_substitute
from harness.locales import make_locales
from harness.panel_texts import MAIN_TITLE
from harness.screenshots import take_screenshot
from harness.settings_files import settings_with
from harness.text_ink import first_glyph_box
from harness.truetype import cap_height_em
from harness.win32_styles import (BS_AUTOCHECKBOX, BS_GROUPBOX, BS_PUSHBUTTON, BS_PUSHLIKE, BS_TYPEMASK,
                                  ES_AUTOHSCROLL, ES_MULTILINE, ES_NUMBER, ES_PASSWORD, ES_READONLY, SS_BITMAP,
                                  SS_LEFT, SS_NOTIFY, SS_TYPEMASK, WS_CAPTION, WS_CHILD, WS_DISABLED, WS_EX_CLIENTEDGE,
                                  WS_EX_WINDOWEDGE, WS_MAXIMIZEBOX, WS_MINIMIZEBOX, WS_SYSMENU, WS_TABSTOP,
                                  WS_THICKFRAME, WS_VISIBLE)
from harness.window_menu import close_by_window_menu
from harness.window_pixels import area, client_pixels, control_pixels


@dataclasses.dataclass(frozen=True)
class Kind:
    cls: str
    mask: int      # the style bits that make the kind
    style: int     # their values
    exstyle: int


BUTTON_BITS = BS_TYPEMASK | BS_PUSHLIKE | WS_TABSTOP
FRAME = Kind("Button", BUTTON_BITS, BS_GROUPBOX, 0)
PUSH_BUTTON = Kind("Button", BUTTON_BITS, BS_PUSHBUTTON | WS_TABSTOP, 0)
TOGGLE = Kind("Button", BUTTON_BITS, BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP, 0)
PICTURE_TOGGLE = TOGGLE
CAPTION = Kind("Static", SS_TYPEMASK | SS_NOTIFY | WS_TABSTOP, SS_LEFT, 0)
# A static shows a bitmap only as SS_BITMAP; it takes the picture's size.
PICTURE_DISPLAY = Kind("Static", SS_TYPEMASK | SS_NOTIFY | WS_TABSTOP, SS_BITMAP | SS_NOTIFY, 0)
DIGIT_FIELD = Kind("Edit", ES_NUMBER | ES_AUTOHSCROLL | ES_MULTILINE | ES_READONLY | ES_PASSWORD | WS_TABSTOP,
                   ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE)

FIELD1, FIELD2 = "field 1", "field 2"   # texts that depend on the settings

# control: (the fixed number the window gives it, kind, (x, y, width, height) in
# the client area, text). The numbers are checked here against the panel's
# fixed ones; everywhere else a control is named.
CONTROLS = {
    Control.FreqEdit1: (0, DIGIT_FIELD, (225, 50, 120, 30), FIELD1),
    Control.FreqLabel1: (1, CAPTION, (100, 55, 120, 30), "Частота, Гц"),
    Control.SetButton1: (2, PUSH_BUTTON, (350, 50, 80, 30), "Установить"),
    Control.OnButton1: (3, TOGGLE, (20, 50, 65, 35), "Вкл."),
    Control.GenFrame1: (4, FRAME, (10, 10, 430, 125), "Генератор 1"),
    Control.Form1Button1: (5, PICTURE_TOGGLE, (100, 90, 29, 30), ""),
    Control.Form1Button2: (6, PICTURE_TOGGLE, (130, 90, 29, 30), ""),
    Control.Form1Button3: (7, PICTURE_TOGGLE, (160, 90, 29, 30), ""),
    Control.Form1Button4: (8, PICTURE_TOGGLE, (190, 90, 29, 30), ""),
    Control.GenFrame2: (9, FRAME, (10, 140, 430, 125), "Генератор 2"),
    Control.OnButton2: (10, TOGGLE, (20, 180, 65, 35), "Вкл."),
    Control.FreqLabel2: (11, CAPTION, (100, 185, 120, 30), "Частота, Гц"),
    Control.FreqEdit2: (12, DIGIT_FIELD, (225, 180, 120, 30), FIELD2),
    Control.SetButton2: (13, PUSH_BUTTON, (350, 180, 80, 30), "Установить"),
    Control.Form2Button1: (14, PICTURE_TOGGLE, (100, 220, 29, 30), ""),
    Control.Form2Button2: (15, PICTURE_TOGGLE, (130, 220, 29, 30), ""),
    Control.Form2Button3: (16, PICTURE_TOGGLE, (160, 220, 29, 30), ""),
    Control.Form2Button4: (17, PICTURE_TOGGLE, (190, 220, 29, 30), ""),
    Control.LogoImage: (19, PICTURE_DISPLAY, (10, 270, 81, 18), ""),
}

CLIENT_SIZE = (450, 292)
OUTER_TOP_LEFT = (260, 201)


def check_window(window, dpi=LAYOUT_DPI):
    """At other pixels per inch than 96 the place and size scale with them."""
    assert window.title == MAIN_TITLE
    assert window.rect[:2] == scaled_all(OUTER_TOP_LEFT, dpi)
    left, top, right, bottom = window.client
    assert (right - left, bottom - top) == scaled_all(CLIENT_SIZE, dpi)
    for bit in (WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_VISIBLE):
        assert window.style & bit == bit, f"style {window.style:#x} lacks {bit:#x}"
    assert window.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX) == 0, f"style {window.style:#x}"
    # The program asks for no extended style; the system adds the window edge.
    assert window.exstyle == WS_EX_WINDOWEDGE, f"extended style {window.exstyle:#x}"
    assert window.visible and not window.iconic and not window.zoomed


def check_controls(window, field_texts, dpi=LAYOUT_DPI):
    """Every control of the table, with nothing more, nothing less, and the
    texts of the two frequency fields; each rectangle scaled to `dpi`."""
    assert sorted(c.id for c in window.children()) == sorted(CONTROLS)
    texts = {FIELD1: field_texts[0], FIELD2: field_texts[1]}
    for control_id, (number, kind, geometry, text) in CONTROLS.items():
        where = f"{control_id.name} (id {number})"
        assert control_id == number, f"{where}: ui/control_ids.h gives it {int(control_id)}"
        c = window.control(control_id)
        assert c.cls == kind.cls, where
        assert c.style & (WS_CHILD | WS_VISIBLE | WS_DISABLED) == WS_CHILD | WS_VISIBLE, f"{where}: {c.style:#x}"
        assert c.style & kind.mask == kind.style, f"{where}: style {c.style:#x}"
        assert c.exstyle == kind.exstyle, f"{where}: extended style {c.exstyle:#x}"
        assert c.geometry == scaled_all(geometry, dpi), where
        assert c.text == texts.get(text, text), where


def check_toggles(window, forms):
    """Both on/off toggles up; of each channel's waveform toggles exactly the
    one of its waveform down."""
    for control_id in ON_BUTTONS:
        assert not window.control(control_id).down, f"on/off toggle {control_id} is down"
    for channel, form in zip((1, 2), forms):
        down = [k for k, control_id in enumerate(WAVEFORM_TOGGLES[channel], 1) if window.control(control_id).down]
        assert down == [form], f"channel {channel}: waveform toggles down: {down}"


# (settings file or None for a first start, field texts, waveform shown per channel)
START_UPS = {
    "first_start": (None, ("1000", "2000"), (1, 1)),
    "numbers_beyond_32_bits_and_waveforms_3_and_out_of_range": (
        settings_with(CurFreq1=4294967296, CurFreq2=2147483648, Form1=3, Form2=7), ("0", "-2147483648"), (3, 1)),
    "waveform_4_and_2": (settings_with(CurFreq1=7, CurFreq2=0, Form1=4, Form2=2), ("7", "0"), (4, 2)),
}


@pytest.mark.parametrize("settings, fields, forms", START_UPS.values(), ids=START_UPS.keys())
def test_window_and_controls_after_start_up(panel, settings, fields, forms):
    if settings is not None:
        panel.write_settings(settings)
    run = panel.run_panel()
    window = run.wait_window()
    check_window(window)
    check_controls(window, fields)
    check_toggles(window, forms)
    assert window.focus is None, f"control {window.focus} has the focus after start-up"
    run.close()
    assert run.wait() == 0


# ---- fonts ---------------------------------------------------------------

LARGE_POINTS, SMALL_POINTS = 16, 14
DEFAULT_FONT = None


def black(colour):
    return colour == (0, 0, 0)


def yellow(colour):
    return colour == (255, 255, 51)


# control: (font size in points or DEFAULT_FONT, ink colour, strip of the control to look in
#      as (x, y, width, height) inside it; None: the whole control)
FONT_SAMPLES = {
    Control.FreqLabel1: (LARGE_POINTS, black, None),               # "Частота, Гц": its "Ч"
    Control.GenFrame1: (LARGE_POINTS, black, (0, 0, 430, 40)),     # "Генератор 1": the "Г" of its caption,
                                                                   # above OnButton1
    Control.FreqEdit1: (LARGE_POINTS, yellow, (2, 2, 116, 26)),    # "1000": inside the sunken edge
    Control.OnButton1: (SMALL_POINTS, black, (2, 2, 61, 31)),      # "Вкл.": inside the button's border
    Control.OnButton2: (SMALL_POINTS, black, (2, 2, 61, 31)),
    Control.SetButton1: (DEFAULT_FONT, black, (2, 2, 76, 26)),     # "Установить": its "У"
    Control.SetButton2: (DEFAULT_FONT, black, (2, 2, 76, 26)),
}
# Hinting moves a stem edge by less than a pixel: 21 and 19 pixel fonts
# (cap heights 14.4 and 13.1 in Liberation Sans) stay apart.
CAP_TOLERANCE = 0.75


def first_capital_heights(window, shot):
    client = client_pixels(shot, window)
    heights = {}
    for control_id, (_, ink, strip) in FONT_SAMPLES.items():
        pixels = control_pixels(client, window.control(control_id))
        if strip is not None:
            pixels = area(pixels, *strip)
        box = first_glyph_box(pixels, ink)
        assert box is not None, f"no text seen in control {control_id}"
        heights[control_id] = box[3]
    return heights


@pytest.mark.parametrize("dpi", [96, 120])
def test_fonts_have_their_pixel_heights_and_the_layout_scales_alike(panel, wine_session, dpi):
    cap = cap_height_em(arial_substitute())
    with log_pixels(wine_session, dpi):
        run = panel.run_panel()
        window = run.wait_window()
    # The layout follows the pixels per inch as the fonts do.
    check_window(window, dpi)
    check_controls(window, ("1000", "2000"), dpi)
    shot = take_screenshot(wine_session.screen.display, panel.scratch / f"fonts-{dpi}.png")
    heights = first_capital_heights(window, shot)
    for control_id, (points, _, _) in FONT_SAMPLES.items():
        if points is None:
            continue
        pixels = round(points * dpi / 72)   # 21 and 19 at 96, 27 and 23 at 120
        expected = cap * pixels
        assert abs(heights[control_id] - expected) <= CAP_TOLERANCE, (
            f"control {control_id}: capitals {heights[control_id]} px high, a {pixels} px Arial has {expected:.2f}")
    small_cap = cap * round(SMALL_POINTS * dpi / 72)
    for control_id in (Control.SetButton1, Control.SetButton2):
        assert heights[control_id] <= 0.7 * small_cap, (
            f"control {control_id}: default font capitals {heights[control_id]} px high")
    run.close()
    assert run.wait() == 0


# ---- locales -------------------------------------------------------------

LOCALES = {"english": ("en_US.UTF-8", False), "russian": ("ru_RU.UTF-8", True)}
CYRILLIC_CODE_PAGE = 1251


@pytest.fixture(scope="session")
def locale_dir(wine_session):
    return make_locales(wine_session.root / "locales", [name for name, _ in LOCALES.values()])


@pytest.mark.parametrize("lang, cyrillic", LOCALES.values(), ids=LOCALES.keys())
def test_russian_texts_are_exact_under_either_locale(panel, inspector, locale_dir, lang, cyrillic):
    if locale_dir is None:
        pytest.skip("localedef cannot compile the Unix locales")
    env = {"LANG": lang, "LOCPATH": str(locale_dir)}
    # Wine takes the ANSI code page from the Unix locale: make sure it did.
    code_page = inspector.locale(env)["acp"]
    assert (code_page == CYRILLIC_CODE_PAGE) == cyrillic, f"{lang}: Wine gave code page {code_page}"
    run = panel.run_panel(extra_env=env)
    window = run.wait_window()
    assert window.title == MAIN_TITLE
    check_controls(window, ("1000", "2000"))
    run.close()
    assert run.wait() == 0


# ---- closing -------------------------------------------------------------

@pytest.mark.parametrize("how", ["close_button", "window_menu", "alt_f4"])
def test_each_way_of_closing_ends_the_program_and_leaves_an_unchanged_file_alone(panel, inspector, how):
    panel.write_settings(settings_with(CurFreq1=1234, Form2=3))
    before = panel.settings_bytes()
    run = panel.run_panel()
    run.wait_window()
    if how == "window_menu":
        close_by_window_menu(run, inspector)
    else:
        run.close(how)
    assert run.wait() == 0
    assert panel.settings_bytes() == before
    assert not panel.settings_written_since_setup()
