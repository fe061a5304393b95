"""The channel actions on the running panel, driven with real clicks, typing
and pasting: the exact bytes that reach the generator's end of the line after
each action and nothing else, what the panel shows, wavedesk.ini after the
close, clicks queued behind a send, and a line that is held or taken away."""
import dataclasses
import threading
import time

import pytest

from harness.channel_driver import ChannelDriver
from harness.channel_look import FIELD_BACKGROUND, PICTURE_DOWN, PICTURE_UP, TEXT_OFF, TEXT_ON, channel_look
from harness.controls import CHANNELS
from harness.line_reader import received_after, settled
from harness.panel_texts import CAPTION_OFF, CAPTION_ON, DEFAULT_SETTINGS, ERROR_TITLE
from harness.private_line import PrivateLine
from harness.screenshots import take_screenshot
from harness.settings_files import settings_file, settings_with

ON1, SET1, FORM1 = CHANNELS[1].on_button, CHANNELS[1].set_button, CHANNELS[1].form_buttons
ON2, SET2, FORM2 = CHANNELS[2].on_button, CHANNELS[2].set_button, CHANNELS[2].form_buttons

END_QUIET = 0.4   # after the close: long enough for any late byte to show


# ---- a user's session, step by step ------------------------------------------

@dataclasses.dataclass(frozen=True)
class Step:
    do: tuple                  # ("click", control) / ("type", channel, text) / ("paste", channel, text)
    sends: str = ""            # hex of exactly the bytes this step puts on the line
    shows: tuple = ()          # ((channel, text of its frequency field afterwards), ...)


def click(control, sends="", **shows):
    return Step(("click", control), sends, tuple((int(k[-1]), v) for k, v in shows.items()))


def typed(channel, text):
    """Select all in the field and type over it ("" clears it)."""
    return Step(("type", channel, text))


def pasted(channel, text):
    """Copy text to the clipboard, select all in the field and press Ctrl+V:
    the way to get a minus sign or a letter in, which typing refuses."""
    return Step(("paste", channel, text))


def perform(driver, step):
    kind, *args = step.do
    {"click": driver.click, "type": driver.type_into, "paste": driver.paste_into}[kind](*args)


@dataclasses.dataclass(frozen=True)
class Session:
    before: bytes        # wavedesk.ini before the run; None for a first start
    steps: tuple
    after: bytes         # wavedesk.ini after the close


F1_1000 = "03 9C C4 20 00"
F2_2000 = "05 37 89 41 00"
F1_1500 = "03 E9 26 31 00"

SESSIONS = {
    "both_channels_on_with_the_stored_values_then_1500_set_on_channel_1": Session(
        None,
        (click(ON1, F1_1000, ch1="1000"), click(ON2, F2_2000, ch2="2000"),
         typed(1, "1500"), click(SET1, F1_1500, ch1="1500")),
        settings_with(CurFreq1="1500")),
    "empty_field_set_while_on_sends_0_Hz_and_shows_0": Session(
        settings_file("CurFreq1 = 1000"),
        (click(ON1, F1_1000), typed(1, ""), click(SET1, "03 00 00 00 00", ch1="0")),
        settings_file("CurFreq1 = 0", "Form1 = 1")),
    "007_set_while_off_is_7_and_switching_on_sends_7_Hz": Session(
        None,
        (typed(1, "007"), click(SET1, "", ch1="7"), click(ON1, "03 B8 3A 00 00", ch1="7")),
        settings_with(CurFreq1="7")),
    "numbers_beyond_32_bits_keep_their_low_32_bits": Session(
        None,
        (click(ON1, F1_1000), typed(1, "4294967296"), click(SET1, "03 00 00 00 00", ch1="0"),
         typed(1, "2147483648"), click(SET1, "03 85 D2 17 42", ch1="-2147483648")),
        settings_with(CurFreq1="-2147483648")),
    "set_while_off_writes_CurFreq2_and_Form2_and_sends_nothing": Session(
        settings_file("CurFreq2 = 2000"),
        (typed(2, "3000"), click(SET2, "", ch2="3000")),
        settings_file("CurFreq2 = 3000", "Form2 = 1")),
    "switching_on_after_a_set_while_off_reads_the_field_again": Session(
        None,
        (typed(2, "3000"), click(SET2, "", ch2="3000"), typed(2, "4000"), click(ON2, "05 6F 12 83 00", ch2="4000")),
        settings_with(CurFreq2="4000")),
    "both_on_new_text_typed_both_off_without_set": Session(
        settings_file("; both channels", "CurFreq1 = 1000", "CurFreq2 = 2000"),
        (click(ON1, F1_1000), click(ON2, F2_2000), typed(1, "1111"), typed(2, "2222"),
         # Channel 1 keeps the typed text; channel 2 shows its last applied value again.
         click(ON1, "", ch1="1111"), click(ON2, "", ch2="2000")),
        settings_file("; both channels", "CurFreq1 = 1000", "CurFreq2 = 2000", "Form1 = 1", "Form2 = 1")),
    "releasing_the_waveform_toggle_that_is_down_then_set_writes_no_Form": Session(
        settings_file("Form1 = 3", "CurFreq1 = 1000"),
        (click(FORM1[1]), click(FORM1[1]), typed(1, "1234"), click(SET1, "", ch1="1234")),
        settings_file("Form1 = 2", "CurFreq1 = 1234")),
    "releasing_the_waveform_toggle_that_is_down_leaves_an_untouched_file_untouched": Session(
        b";notes\r\n\r\nForm1 = 1\r\nForm2=2\r\n",
        (click(FORM1[0]), click(FORM2[1])),
        b";notes\r\n\r\nForm1 = 1\r\nForm2=2\r\n"),
    "waveform_clicks_while_on_send_nothing": Session(
        None,
        (click(ON1, F1_1000), click(ON2, F2_2000), click(FORM1[3]), click(FORM1[1]), click(FORM2[2]),
         click(FORM2[2])),
        settings_with(Form1="2", Form2="3")),
    "switching_channel_1_off_and_on_again_reads_the_field_again": Session(
        None,
        (click(ON1, F1_1000), click(ON1, ""), typed(1, "1500"), click(ON1, F1_1500, ch1="1500")),
        settings_with(CurFreq1="1500")),
    "two_sets_send_the_same_frame_twice": Session(
        None,
        (click(ON1, F1_1000), click(SET1, F1_1000), click(SET1, F1_1000)),
        DEFAULT_SETTINGS),
    "pasted_text_is_read_leniently": Session(
        None,
        (click(ON1, F1_1000), pasted(1, " $5DC"), click(SET1, F1_1500, ch1="1500"),
         # Full-width digits are no digits: taken into 8-bit text without a
         # best fit, they become "?" and read as 0.
         pasted(1, "\uff11\uff12\uff13"), click(SET1, "03 00 00 00 00", ch1="0"),
         pasted(1, "1000 Hz"), click(SET1, F1_1000, ch1="1000")),
        DEFAULT_SETTINGS),
    "negative_frequency_pasted_into_channel_2": Session(
        None,
        (pasted(2, "-1000"), click(ON2, "05 64 3B DF FF", ch2="-1000")),
        settings_with(CurFreq2="-1000")),
    "AccumLen_24": Session(
        settings_file("AccumLen = 24"),
        (click(ON1, "03 C5 20 00 00"), click(ON2, "05 89 41 00 00")),
        settings_file("AccumLen = 24", "CurFreq1 = 1000", "Form1 = 1", "CurFreq2 = 2000", "Form2 = 1")),
    "Cycle_0_gives_zero_words_for_every_frequency": Session(
        settings_file("Cycle = 0"),
        (click(ON1, "03 00 00 00 00"), pasted(2, "-1000"), click(ON2, "05 00 00 00 00", ch2="-1000")),
        settings_file("Cycle = 0", "CurFreq1 = 1000", "Form1 = 1", "CurFreq2 = -1000", "Form2 = 1")),
    "ties_go_to_even_with_a_step_of_2_Hz": Session(
        settings_file("GenFreq = 33554432", "Cycle = 1", "AccumLen = 24"),
        (typed(1, "3"), click(ON1, "03 02 00 00 00"), typed(1, "5"), click(SET1, "03 02 00 00 00"),
         typed(1, "7"), click(SET1, "03 04 00 00 00"), pasted(1, "-5"), click(SET1, "03 FE FF FF FF", ch1="-5")),
        settings_file("GenFreq = 33554432", "Cycle = 1", "AccumLen = 24", "CurFreq1 = -5", "Form1 = 1")),
    # A true division by the step: times its reciprocal the word ends in D5.
    "tuning_word_is_a_true_division": Session(
        settings_file("CurFreq2 = 1000008898"),
        (click(ON2, "05 D6 91 23 01"),),
        settings_file("CurFreq2 = 1000008898", "Form2 = 1")),
    # Every intermediate in binary64: with the x87's 80-bit ones the low bytes differ.
    "tuning_word_rounds_each_step_to_binary64": Session(
        settings_file("GenFreq = 33554432", "Cycle = 55880521", "AccumLen = 24", "CurFreq1 = 1239384066"),
        (click(ON1, "03 44 6B F2 B0"),),
        settings_file("GenFreq = 33554432", "Cycle = 55880521", "AccumLen = 24", "CurFreq1 = 1239384066",
                      "Form1 = 1")),
}


def describe(number, step):
    return f"step {number} {step.do}"


@pytest.mark.parametrize("session", SESSIONS.values(), ids=SESSIONS.keys())
def test_session_puts_exactly_its_frames_on_the_line_and_its_values_in_the_file(panel, gen, session):
    if session.before is not None:
        panel.write_settings(session.before)
    run = panel.run_panel()
    run.wait_window()
    driver = ChannelDriver(run)
    line = settled(gen)
    assert line == b"", "start-up sent bytes"

    for number, step in enumerate(session.steps, 1):
        expected = bytes.fromhex(step.sends)
        perform(driver, step)
        # Each step is checked after the line fell quiet following the one
        # before, so a byte that came early or extra fails the step.
        came = received_after(gen, line, len(expected))
        assert came.hex(" ").upper() == expected.hex(" ").upper(), describe(number, step)
        line += came
        for channel, text in step.shows:
            assert driver.field_text(channel) == text, f"{describe(number, step)}: field of channel {channel}"

    # Nothing reaches the file before the program ends.
    assert panel.settings_bytes() == (session.before or b"")
    run.close()
    assert run.wait() == 0
    assert received_after(gen, line, 0, quiet=END_QUIET) == b"", "bytes sent at the close"
    assert panel.settings_bytes() == session.after


# ---- the field after Set -------------------------------------------------------

# (how the text gets in, the text, what Set leaves in the field): values as wide
# as the field or wider, whose applied text is the same as the typed one or not.
APPLIED_TEXTS = [
    pytest.param("type", "2147483647", "2147483647", id="typed_widest_positive"),
    pytest.param("paste", "-2147483648", "-2147483648", id="pasted_widest_negative"),
    pytest.param("type", "12345678901234567890", "-350287150", id="typed_beyond_64_bits_of_digits"),
]


@pytest.mark.parametrize("how, text, shown", APPLIED_TEXTS)
def test_set_puts_the_applied_value_in_the_field_from_its_first_character_without_undo(
        panel, gen, how, text, shown):
    run = panel.run_panel()
    run.wait_window()
    driver = ChannelDriver(run)
    {"type": driver.type_into, "paste": driver.paste_into}[how](1, text)
    field = driver.control(CHANNELS[1].freq_edit)
    assert field.can_undo, "the typing should be undoable before Set"
    driver.click(SET1)
    field = driver.control(CHANNELS[1].freq_edit)
    # Replaced, not left as typed: in view from its first character (a minus
    # sign is not scrolled away) and with nothing to undo.
    assert (field.text, field.first_visible, field.can_undo) == (shown, 0, False)
    # Ctrl+Z in the field brings nothing back.
    panel.input.click(*field.centre)
    panel.input.park_mouse()
    panel.input.key("ctrl+z", "End")
    panel.input.type_text("1")   # once the field shows it, the keys before it are handled
    field = driver._settle_text(CHANNELS[1].freq_edit, shown + "1", "Ctrl+Z, End and 1").control(
        CHANNELS[1].freq_edit)
    assert field.text == shown + "1"
    run.close()
    assert run.wait() == 0
    assert panel.settings_bytes() == settings_with(CurFreq1=shown)
    assert settled(gen) == b""


# ---- what the panel shows after each action ----------------------------------

def pictures(*downs):
    return tuple(PICTURE_DOWN if d else PICTURE_UP for d in downs)


# (click, (channel 1 on, channel 2 on), waveform toggles down in channel 1, in channel 2)
# from a start with Form1 = 3 and Form2 = 2.
LOOKS = [
    (None, (False, False), (0, 0, 1, 0), (0, 1, 0, 0)),
    (ON1, (True, False), (0, 0, 1, 0), (0, 1, 0, 0)),
    (FORM1[0], (True, False), (1, 0, 0, 0), (0, 1, 0, 0)),
    (ON2, (True, True), (1, 0, 0, 0), (0, 1, 0, 0)),
    (FORM1[0], (True, True), (0, 0, 0, 0), (0, 1, 0, 0)),   # released: none down
    (FORM2[3], (True, True), (0, 0, 0, 0), (0, 0, 0, 1)),
    (FORM1[2], (True, True), (0, 0, 1, 0), (0, 0, 0, 1)),
    (ON1, (False, True), (0, 0, 1, 0), (0, 0, 0, 1)),
    (ON2, (False, False), (0, 0, 1, 0), (0, 0, 0, 1)),
]


def look_until(panel, driver, expected, path, timeout=3.0):
    """The look of the channels once it is the expected one (the panel paints
    a little after it has handled a click), or as it is when time is up."""
    deadline = time.monotonic() + timeout
    while True:
        look = channel_look(take_screenshot(panel.session.screen.display, path), driver.window)
        if look == expected or time.monotonic() >= deadline:
            return look
        time.sleep(0.05)


def test_captions_colours_and_waveform_toggles_follow_the_clicks(panel):
    panel.write_settings(settings_file("Form1 = 3", "Form2 = 2"))
    run = panel.run_panel()
    run.wait_window()
    driver = ChannelDriver(run)
    for number, (control, on, downs1, downs2) in enumerate(LOOKS):
        if control is not None:
            driver.click(control)
        where = f"after click {number} on control {control}"
        assert (driver.caption(1), driver.caption(2)) == tuple(CAPTION_ON if o else CAPTION_OFF for o in on), where
        assert (driver.waveforms_down(1), driver.waveforms_down(2)) == (downs1, downs2), where
        expected = {
            channel: (frozenset({TEXT_ON if on[channel - 1] else TEXT_OFF, FIELD_BACKGROUND}), pictures(*downs))
            for channel, downs in ((1, downs1), (2, downs2))}
        assert look_until(panel, driver, expected, panel.scratch / f"look-{number}.png") == expected, where
    run.close()
    assert run.wait() == 0
    assert panel.settings_bytes() == settings_file("Form1 = 3", "Form2 = 4", "CurFreq1 = 1000", "CurFreq2 = 2000")


# ---- clicks queued behind other clicks and behind a send -----------------------

TYPED = {1: "1500", 2: "2500"}   # typed into the fields before the bursts
F2_2500 = "05 85 EB 51 00"


def test_clicks_given_in_one_burst_are_handled_whole_and_in_click_order(panel, gen):
    run = panel.run_panel()
    run.wait_window()
    driver = ChannelDriver(run)
    for channel, text in TYPED.items():
        driver.type_into(channel, text)
    line = settled(gen)
    # Channel 2 on, channel 1 on, set 2, channel 1 off, set 1 (off: nothing),
    # channel 1 on, set 2, and a waveform toggle whose flip ends the burst.
    driver.clicks_at_once([ON2, ON1, SET2, ON1, SET1, ON1, SET2, FORM2[1]])
    expected = bytes.fromhex(" ".join([F2_2500, F1_1500, F2_2500, F1_1500, F2_2500]))
    assert received_after(gen, line, len(expected)).hex(" ") == expected.hex(" ")
    run.close()
    assert run.wait() == 0
    assert received_after(gen, line + expected, 0, quiet=END_QUIET) == b""
    assert panel.settings_bytes() == settings_with(CurFreq1="1500", CurFreq2="2500", Form2="2")


@pytest.fixture
def private_line(panel):
    """COM1 on a pty of this test's own, which the test can hold or take away."""
    line = PrivateLine()
    panel.ports.point_at("COM1", line.path)
    try:
        yield line
    finally:
        line.close()


HOLD = 0.3   # how long the line stays held after the first click of a burst


def test_clicks_made_while_a_frame_is_being_sent_are_handled_after_it_in_order(panel, private_line):
    run = panel.run_panel()
    run.wait_window()
    driver = ChannelDriver(run)
    driver.click(ON1)
    driver.click(ON2)
    for channel, text in TYPED.items():
        driver.type_into(channel, text)
    before = settled(private_line)
    assert before.hex(" ").upper() == f"{F1_1000} {F2_2000}"

    # Nobody reads the line: the panel's first write waits for room, for at
    # most its write time-out, and the first frame is still being written
    # when the other clicks come. The line is released a while later.
    filler = private_line.hold()
    release = threading.Timer(HOLD, private_line.release)
    started = time.monotonic()
    release.start()
    given_at = driver.clicks_at_once([SET1, SET2, SET1, FORM1[3]])
    handled_at = time.monotonic()
    release.join()
    assert given_at - started < HOLD, "the burst was not given while the line was held"

    after = settled(private_line)[len(before):]
    kept = len(after) - len(after.lstrip(b"\0"))   # every frame begins with 03 or 05
    sent = after[kept:]
    first, rest = bytes.fromhex(F1_1500), bytes.fromhex(f"{F2_2500} {F1_1500}")
    # A frame goes whole or not at all: the first one, whose byte found no
    # room within its time-out, is not written on, and what the driver still
    # held was taken back (on this pty that is the filler too, all but what
    # the far end's line discipline had already read in). The queued clicks'
    # frames follow, whole and in click order. Only a line released before the
    # first byte's time-out lets the first frame go whole.
    assert sent in (rest, first + rest), sent.hex(" ")
    assert after[:kept] == b"\0" * kept and kept <= filler
    if sent == rest:
        assert kept < filler, "nothing the driver held was taken back"
        assert handled_at - started >= 0.1, "the clicks were handled before the held byte's time-out"
    print(f"burst handled {handled_at - started:.3f} s after the line was held; first frame "
          f"{'sent whole' if sent != rest else 'taken back'}; {kept} of {filler} filler bytes reached the far end")
    run.close()
    assert run.wait() == 0
    assert panel.settings_bytes() == settings_with(CurFreq1="1500", CurFreq2="2500", Form1="4")


# ---- the far end held or gone -----------------------------------------------------

DRAIN_BOUND = 2.0   # the longest a send may keep the panel from answering


@pytest.mark.parametrize("trouble", ["held", "taken_away"])
def test_a_click_with_the_far_end_held_or_gone_returns_in_time_and_the_panel_keeps_working(
        panel, private_line, trouble):
    run = panel.run_panel()
    window = run.wait_window()
    driver = ChannelDriver(run)
    driver.click(ON1)
    assert settled(private_line).hex(" ").upper() == F1_1000
    if trouble == "held":
        private_line.hold()
    else:
        private_line.take_away()

    # A set click with channel 1 on sends; the waveform click after it shows
    # when the panel is free again.
    started = time.monotonic()
    driver.clicks_at_once([SET1, FORM1[1]])
    busy = time.monotonic() - started
    print(f"{trouble}: set click handled and the panel free again within {busy:.3f} s")
    assert busy <= DRAIN_BOUND
    if trouble == "held":
        # The first byte waits for room until its write time-out; the frame
        # then goes no further.
        assert busy >= 0.1, "the line was not held"
    assert panel.inspector.msgbox(ERROR_TITLE) is None
    assert [w.hwnd for w in panel.inspector.list() if w.pid == window.pid and w.visible] == [window.hwnd]

    # The panel keeps working: typing, switching, setting, then the close.
    driver.type_into(2, "2500")
    driver.click(ON2)
    driver.click(SET2)
    assert (driver.caption(1), driver.caption(2)) == (CAPTION_ON, CAPTION_ON)
    assert driver.field_text(2) == "2500"
    if trouble == "held":
        # Read again, the line shows no piece of the frame that found no room:
        # after what the far end had read in before the hold come channel 2's
        # two frames, whole.
        private_line.release()
        after = settled(private_line)[len(bytes.fromhex(F1_1000)):].lstrip(b"\0")
        assert after.hex(" ").upper() == f"{F2_2500} {F2_2500}"
    run.close()
    assert run.wait() == 0
    assert panel.settings_bytes() == settings_with(CurFreq2="2500", Form1="2")
