"""Sign-out, restart and shut-down: Windows asks the panel's window whether
the session may end (WM_QUERYENDSESSION), then tells it that it ends
(WM_ENDSESSION) and may end the process as soon as the window has answered;
no close request ever comes. The messages are sent to the real window, as
the system sends them, and the file must then hold, byte for byte, what a
close after the same actions writes."""
import pytest

from harness.channel_driver import ChannelDriver
from harness.controls import Control
from harness.line_reader import received_after, settled
from harness.panel_texts import DEFAULT_SETTINGS
from harness.util import HarnessError

WM_QUERYENDSESSION = 0x0011
WM_ENDSESSION = 0x0016
ENDSESSION_CLOSEAPP = 0x00000001   # the restart manager closes the program (an update)
ENDSESSION_LOGOFF = 0x80000000     # sign-out; 0 is a shut-down or restart

EDITED = b"; my bench\r\n\r\nPort=COM1\r\nForm1 = 2\r\n"


def do_actions(run, actions):
    driver = ChannelDriver(run)
    for action in actions:
        if action[0] == "click":
            driver.click(action[1])
        else:
            driver.type_into(action[1], action[2])


def start(panel, initial):
    if initial is None:
        panel.settings_path.unlink(missing_ok=True)
    else:
        panel.write_settings(initial)
    run = panel.run_panel()
    run.wait_window()
    return run


# (initial file or None for a first start, what the user does, lParam of the
# messages)
CASES = {
    "first_start_nothing_done_shut_down": (None, [], 0),
    "edited_file_nothing_done_sign_out": (EDITED, [], ENDSESSION_LOGOFF),
    "edited_file_toggle_released_sign_out": (EDITED, [("click", Control.Form1Button2)], ENDSESSION_LOGOFF),
    "frames_sent_and_waveforms_chosen_restart": (
        EDITED,
        [("click", Control.OnButton1), ("type", 1, "1500"), ("click", Control.SetButton1),
         ("click", Control.Form2Button4), ("click", Control.Form1Button3)],
        ENDSESSION_CLOSEAPP),
}


@pytest.mark.parametrize("initial, actions, lparam", CASES.values(), ids=CASES.keys())
def test_session_end_writes_what_a_close_writes(panel, gen, initial, actions, lparam):
    # What a close after these actions leaves: the oracle.
    run = start(panel, initial)
    do_actions(run, actions)
    run.close()
    assert run.wait() == 0
    closed = panel.settings_bytes()
    if initial is None:
        assert closed == DEFAULT_SETTINGS
    closed_line = settled(gen)
    gen.drain()

    run = start(panel, initial)
    before = panel.settings_bytes()
    mtime = panel.settings_path.stat().st_mtime_ns
    do_actions(run, actions)
    sent = settled(gen)
    assert sent == closed_line, "the two runs sent different frames"

    query = panel.inspector.send(run.window.hwnd, WM_QUERYENDSESSION, 0, lparam)
    assert (query["answered"], query["result"]) == (True, 1), query
    # Agreeing changes nothing: the panel runs on, the file is as it was.
    assert run.alive()
    assert run.refresh().control(Control.FreqEdit1).text is not None
    assert panel.settings_bytes() == before

    told = panel.inspector.send(run.window.hwnd, WM_ENDSESSION, 1, lparam)
    assert told["found"], told
    # Windows ends a program that is still there once the session ends; Wine
    # does not, so the test does, and then looks at what was kept.
    try:
        code = run.wait(timeout=5)
    except HarnessError:
        run.kill()
        code = "still running"
    assert panel.settings_bytes() == closed
    assert code == 0
    if closed == before:
        assert panel.settings_path.stat().st_mtime_ns == mtime, "a file with no change of the run was rewritten"
    else:
        assert closed != initial
    assert received_after(gen, sent, 0) == b"", "the session's end sent a frame"
    assert panel.session.port_holders() == [], "the port is still open"


def test_session_that_goes_on_after_all_changes_nothing(panel, gen):
    panel.write_settings(EDITED)
    run = panel.run_panel()
    window = run.wait_window()
    driver = ChannelDriver(run)
    driver.click(Control.Form1Button3)

    for message, wparam, answer in [(WM_QUERYENDSESSION, 0, 1), (WM_ENDSESSION, 0, 0)]:
        told = panel.inspector.send(window.hwnd, message, wparam, ENDSESSION_LOGOFF)
        assert (told["answered"], told["result"], told["window_left"]) == (True, answer, True), told
    assert run.alive()
    assert panel.settings_bytes() == EDITED
    assert not panel.settings_written_since_setup()

    # The panel goes on as before: a frame, and at the close the run's changes.
    line = settled(gen)
    driver.click(Control.OnButton1)
    assert received_after(gen, line, 5) == bytes.fromhex("03 9C C4 20 00")
    run.close()
    assert run.wait() == 0
    assert panel.settings_bytes() == b"; my bench\r\nPort = COM1\r\nForm1 = 3\r\nCurFreq1 = 1000\r\n"
