"""Enter and the keypad's Enter in a frequency field, with real key presses:
they do what a click on the channel's "Установить" does (the same frames,
field texts and file), the focus stays in the field, and the field never
gets the character '\\r' (a single-line edit control beeps at it): Wine's
trace of the edit control's messages shows every character it got."""
from harness import wine_traces
from harness.channel_driver import ChannelDriver
from harness.controls import CHANNELS, Control
from harness.line_reader import received_after, settled
from harness.panel import settle

EDITED = b"; my bench\r\nCurFreq1 = 1000\r\n"

WM_KEYDOWN = 0x100
VK_RETURN = 0x0D
RETURN_DOWN = 0x001C0001              # scan code 28, one press
CTRL_A = "\x01"
RETURN_HELD = RETURN_DOWN | 1 << 30   # the same key, already down: an auto-repeat

# (what the user does): "apply" is Enter or the keypad's Enter in one run, a
# click on the channel's set button in the other; every apply shows, by a
# frame or by the field's text, that it has been handled.
STEPS = [
    ("click", Control.OnButton1),
    ("type", 1, "1500"), ("apply", 1, "Return"),      # channel 1 on: sent
    ("type", 1, "007"), ("apply", 1, "KP_Enter"),     # sent as 7, shown as 7
    ("type", 2, "03000"), ("apply", 2, "Return"),     # channel 2 off: stored and shown, not sent
    ("click", Control.OnButton2),
    ("type", 2, "2500"), ("apply", 2, "KP_Enter"),
    ("apply", 2, "Return"),                           # again: the same frame again
]


def play(run, gen, with_keys):
    """Plays STEPS; gives [(bytes sent by the step, text of the channel's field)] per apply."""
    driver = ChannelDriver(run)
    user = run.panel.input
    records = []
    for step in STEPS:
        line = settled(gen)
        if step[0] == "click":
            driver.click(step[1])
            continue
        if step[0] == "type":
            driver.type_into(step[1], step[2])
            continue
        channel, key = step[1], step[2]
        field = CHANNELS[channel].freq_edit
        on = driver.control(CHANNELS[channel].on_button).down
        typed = driver.field_text(channel)
        if with_keys:
            user.key(key)
        else:
            driver.click(CHANNELS[channel].set_button)
        sent = received_after(gen, line, 5 if on else 0)
        window = settle(run, lambda w: w.control(field).text == str(int(typed)))
        records.append((sent.hex(" "), window.control(field).text))
        if with_keys:
            assert window.focus == field, f"Enter moved the focus: {step}"
    return records


def test_enter_in_a_field_does_what_its_set_button_does_and_the_field_gets_no_return(panel, gen):
    panel.write_settings(EDITED)
    run = panel.run_panel()
    run.wait_window()
    clicked = play(run, gen, with_keys=False)
    run.close()
    assert run.wait() == 0
    clicked_file = panel.settings_bytes()

    panel.write_settings(EDITED)
    run = panel.run_panel(extra_env={"WINEDEBUG": wine_traces.EDIT_MESSAGES})
    window = run.wait_window()
    pressed = play(run, gen, with_keys=True)
    assert pressed == clicked
    assert pressed[0] == ("03 e9 26 31 00", "1500")
    assert pressed[2] == ("", "3000")

    # A held Enter applies once: its auto-repeats are swallowed as well.
    field = window.control(Control.FreqEdit2).hwnd
    line = settled(gen)
    panel.inspector.post(field, WM_KEYDOWN, VK_RETURN, RETURN_HELD)
    panel.inspector.post(field, WM_KEYDOWN, VK_RETURN, RETURN_DOWN)
    assert received_after(gen, line, 5).hex(" ") == pressed[-1][0], "one frame, for the first press only"

    # Tab order is as before: from the field to its set button.
    panel.input.key("Tab")
    assert settle(run, lambda w: w.focus == Control.SetButton2).focus == Control.SetButton2
    run.close()
    assert run.wait() == 0
    assert panel.settings_bytes() == clicked_file
    assert clicked_file == b"; my bench\r\nCurFreq1 = 7\r\nForm1 = 1\r\nCurFreq2 = 2500\r\nForm2 = 1\r\n"

    # The digits typed reached the fields as characters (and Ctrl+A, which
    # selects the text before typing, as its control character); Enter never did.
    typed = {1: "1500007", 2: "030002500"}
    for channel, digits in typed.items():
        hwnd = window.control(CHANNELS[channel].freq_edit).hwnd
        characters = wine_traces.characters_received(run.log_path, hwnd)
        assert "\r" not in characters and "\n" not in characters, f"field of channel {channel}"
        assert characters.replace(CTRL_A, "") == digits, f"field of channel {channel}"
