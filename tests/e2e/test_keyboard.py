"""The keyboard, with real key presses: Tab and Shift+Tab over the controls
that take the focus, and what the frequency fields accept from the keys."""
import pytest

from harness.channel_driver import ChannelDriver
from harness.controls import CHANNELS, WAVEFORM_TOGGLES, Control
from harness.line_reader import received_after, settled
from harness.panel import settle
from harness.panel_texts import CAPTION_ON
from harness.settings_files import settings_with

# Tab order: the fields, buttons and toggles in creation order.
TAB_ORDER = [Control.FreqEdit1, Control.SetButton1, Control.OnButton1, *WAVEFORM_TOGGLES[1],
             Control.OnButton2, Control.FreqEdit2, Control.SetButton2, *WAVEFORM_TOGGLES[2]]
NEVER_FOCUSED = [Control.FreqLabel1, Control.GenFrame1, Control.GenFrame2, Control.FreqLabel2, Control.LogoImage]


def press_and_wait_focus(run, key, expected):
    run.panel.input.key(key)
    window = settle(run, lambda w: w.focus == expected)
    return window.focus


@pytest.mark.parametrize("key, order", [
    ("Tab", TAB_ORDER),
    ("shift+Tab", TAB_ORDER[::-1]),
], ids=["tab", "shift_tab"])
def test_tab_walks_the_controls_in_creation_order_and_wraps(panel, key, order):
    run = panel.run_panel()
    window = run.wait_window()
    assert window.focus is None
    # From nothing focused to the first (Tab) or last (Shift+Tab), then once
    # round and on over the wrap: Form2Button4 to FreqEdit1 or back.
    walk = []
    for expected in order + order[:1]:
        walk.append(press_and_wait_focus(run, key, expected))
        assert walk[-1] == expected, f"focus after {len(walk)} presses of {key}: {walk}"
    run.close()
    assert run.wait() == 0


def test_clicks_on_captions_frames_and_the_logo_leave_the_focus_where_it_was(panel):
    run = panel.run_panel()
    window = run.wait_window()
    assert press_and_wait_focus(run, "Tab", Control.FreqEdit1) == Control.FreqEdit1
    for control_id in NEVER_FOCUSED:
        name = control_id.name
        control = window.control(control_id)
        left, top, right, _ = control.screen
        # A frame is clicked on its caption, the others in the middle.
        point = (left + 20, top + 8) if name.startswith("GenFrame") else control.centre
        panel.input.click(*point)
        panel.input.park_mouse()
        assert run.refresh().focus == Control.FreqEdit1, f"a click on {name} moved the focus"
    run.close()
    assert run.wait() == 0


# (keys refused, digit typed after them): the digit shows that the keys before
# it have been handled.
REFUSED = [("a", "5"), ("space", "6"), ("minus", "7"), ("period", "8"), ("A", "9"), ("comma", "0")]


def test_frequency_field_takes_digits_and_refuses_other_keys(panel):
    run = panel.run_panel()
    window = run.wait_window()
    assert window.control(Control.FreqEdit1).text == "1000"
    # Tab selects the field's text, so the first key typed replaces it.
    assert press_and_wait_focus(run, "Tab", Control.FreqEdit1) == Control.FreqEdit1
    expected = ""
    for refused, digit in REFUSED:
        panel.input.key(refused, digit)
        expected += digit
        window = settle(run, lambda w: w.control(Control.FreqEdit1).text == expected)
        assert window.control(Control.FreqEdit1).text == expected, f"after {refused!r} and {digit!r}"
    run.close()
    assert run.wait() == 0


def test_a_number_longer_than_the_field_scrolls_inside_it(panel):
    digits = "12345678901234567890"   # far wider than the field's 120 pixels
    run = panel.run_panel()
    run.wait_window()
    assert press_and_wait_focus(run, "Tab", Control.FreqEdit1) == Control.FreqEdit1
    panel.input.type_text(digits)
    window = settle(run, lambda w: w.control(Control.FreqEdit1).text == digits)
    assert window.control(Control.FreqEdit1).text == digits
    run.close()
    assert run.wait() == 0


# Space on the focused button does what a click does: (keys that move the
# focus there, control, bytes on the line, waveform toggles of channel 1 down
# afterwards). From a start with nothing focused.
SPACE_STEPS = [
    (["Tab", "Tab", "Tab"], Control.OnButton1, "03 9C C4 20 00", (1, 0, 0, 0)),   # switched on, sends
    (["shift+Tab"], Control.SetButton1, "03 9C C4 20 00", (1, 0, 0, 0)),          # sends again
    (["Tab", "Tab", "Tab"], Control.Form1Button2, "", (0, 1, 0, 0)),              # chosen
    ([], Control.Form1Button2, "", (0, 0, 0, 0)),                                 # the same again: released
    (["Tab", "Tab", "Tab"], Control.OnButton2, "05 37 89 41 00", (0, 0, 0, 0)),
    (["Tab", "Tab"], Control.SetButton2, "05 37 89 41 00", (0, 0, 0, 0)),
    (["Tab"], Control.Form2Button1, "", (0, 0, 0, 0)),                            # down: released
]


def test_space_on_a_focused_button_does_what_a_click_does(panel, gen):
    run = panel.run_panel()
    run.wait_window()
    driver = ChannelDriver(run)
    line = settled(gen)
    focus = None
    for number, (keys, control, sends, downs) in enumerate(SPACE_STEPS, 1):
        for key in keys:
            if focus is None:
                focus = TAB_ORDER[0] if key == "Tab" else TAB_ORDER[-1]
            else:
                focus = TAB_ORDER[(TAB_ORDER.index(focus) + (1 if key == "Tab" else -1)) % len(TAB_ORDER)]
            assert press_and_wait_focus(run, key, focus) == focus, f"step {number}: focus after {key}"
        assert focus == control, f"step {number}: the table's keys lead elsewhere"
        panel.input.key("space")
        expected = bytes.fromhex(sends)
        came = received_after(gen, line, len(expected))
        assert came.hex(" ").upper() == expected.hex(" ").upper(), f"step {number}: Space on control {control}"
        line += came
        driver._settle(lambda w: tuple(int(w.control(b).down) for b in CHANNELS[1].form_buttons) == downs,
                       f"waveform toggles {downs}")
    assert (driver.caption(1), driver.caption(2)) == (CAPTION_ON, CAPTION_ON)
    assert driver.waveforms_down(2) == (0, 0, 0, 0)
    run.close()
    assert run.wait() == 0
    assert received_after(gen, line, 0) == b""
    assert panel.settings_bytes() == settings_with(Form1="2")
