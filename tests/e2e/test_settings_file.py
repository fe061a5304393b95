"""wavedesk.ini across whole runs of the panel: created on a first start and
written at the end, left alone when nothing changed, used read-only when
another program holds it, what becomes of an edit saved while it runs, and
read and written back in UTF-16 when Notepad saved it so."""
import os

import pytest

from harness.channel_driver import ChannelDriver
from harness.controls import Control
from harness.line_reader import received_after, settled
from harness.panel_texts import DEFAULT_SETTINGS
from harness.settings_files import unicode_file


def field_texts(window):
    return window.control(Control.FreqEdit1).text, window.control(Control.FreqEdit2).text


@pytest.mark.parametrize("how", ["wm_close", "close_button", "alt_f4"])
def test_first_start_creates_the_file_and_writes_the_defaults_at_the_end(panel, how):
    run = panel.run_panel()
    window = run.wait_window()
    assert field_texts(window) == ("1000", "2000")
    # Created at once, written only when the program ends.
    assert panel.settings_bytes() == b""
    run.close(how)
    assert run.wait() == 0
    assert panel.settings_bytes() == DEFAULT_SETTINGS


# Files a user may have edited: (bytes, texts of the two frequency fields).
EDITED_FILES = {
    "comments_blank_lines_and_odd_spacing": (
        b"; wavedesk settings\r\n"
        b"\r\n"
        b"   Port=COM1\r\n"
        b"BaudRate   =   9600   \r\n"
        b"\t\r\n"
        b";\xea\xee\xec\xec\xe5\xed\xf2\xe0\xf0\xe8\xe9 in Windows-1251\r\n"
        b"CurFreq1 =1234\r\n"
        b"\tCurFreq2=\t5678\r\n"
        b"# not a comment\r\n"
        b"hello\r\n"
        b"[Main] trailing text\r\n"
        b"CurFreq1 = 999\r\n"
        b"   ",
        ("1234", "5678")),
    "lf_and_cr_line_ends": (b"CurFreq1 = 11\nCurFreq2 = 22\rCycle = 10\n\r\n", ("11", "22")),
    "utf8_with_byte_order_mark": (
        b"\xef\xbb\xbfCurFreq1 = 3000\r\n; \xd0\xba\xd0\xbe\xd0\xbc\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x82\r\n"
        b"CurFreq2 = 4000\r\n",
        ("3000", "4000")),
    "keys_in_other_letter_case_without_final_line_break": (b"curfreq1 = 77\r\nCURFREQ2 = 88", ("77", "88")),
    "numbers_beyond_32_bits": (b"CurFreq1 = 4294967296\r\nCurFreq2 = 2147483648\r\n", ("0", "-2147483648")),
    "keys_only_below_a_group_header": (b"[Main]\r\nCurFreq1 = 5\r\nCurFreq2 = 6\r\n", ("1000", "2000")),
    "empty_file": (b"", ("1000", "2000")),
    "notepad_unicode": (
        unicode_file("le", "; Настройки генератора\r\nCurFreq1 = 1234\r\n\r\n;Частоты\r\nCurFreq2=5678\r\n"),
        ("1234", "5678")),
    "notepad_unicode_big_endian_without_final_line_break": (
        unicode_file("be", "; Настройки генератора\r\ncurfreq1 = 4321\r\nCURFREQ2 = 8765"), ("4321", "8765")),
    "the_defaults_as_a_first_start_leaves_them": (DEFAULT_SETTINGS, ("1000", "2000")),
}


@pytest.mark.parametrize("content, fields", EDITED_FILES.values(), ids=EDITED_FILES.keys())
def test_existing_file_is_read_and_left_unwritten_by_a_run_without_actions(panel, content, fields):
    panel.write_settings(content)
    run = panel.run_panel()
    window = run.wait_window()
    assert field_texts(window) == fields
    run.close()
    assert run.wait() == 0
    assert panel.settings_bytes() == content
    assert not panel.settings_written_since_setup()


# (before, after one click on SetButton1): the rewrite grows the first file and
# shrinks the second, which must then be cut to its new length.
REWRITES = {
    "grows": (
        b"; wavedesk settings\r\n\r\n   Port=COM1\r\nCurFreq1 =1234\r\nhello\r\n[Main] x\r\nCurFreq1 = 999\r\n",
        # Form1 comes in at the end of the top section: waveform toggle 1 is down.
        b"; wavedesk settings\r\nPort = COM1\r\nCurFreq1 = 1234\r\nhello = \r\nForm1 = 1\r\n[Main]\r\n"
        b"CurFreq1 = 999\r\n"),
    "shrinks": (
        b"; wavedesk settings\r\n\r\n\r\n\r\n   Port   =   COM1\r\n\r\n\r\n\t\tCurFreq1   =   1234\r\n"
        + b"\r\n" * 40 + b"Form1   =   1\r\n" + b"   \r\n" * 40,
        b"; wavedesk settings\r\nPort = COM1\r\nCurFreq1 = 1234\r\nForm1 = 1\r\n"),
}


@pytest.mark.parametrize("before, after", REWRITES.values(), ids=REWRITES.keys())
def test_a_set_button_click_has_the_file_rewritten_tidily_at_the_end(panel, before, after):
    panel.write_settings(before)
    run = panel.run_panel()
    run.wait_window()
    run.click(Control.SetButton1)
    assert panel.settings_written_since_setup() is False   # only the end of the run writes
    run.close()
    assert run.wait() == 0
    assert panel.settings_bytes() == after


USER_FILE = DEFAULT_SETTINGS.replace(b"CurFreq1 = 1000", b"CurFreq1 = 1234").replace(
    b"CurFreq2 = 2000", b"CurFreq2 = 5678")


@pytest.mark.parametrize("initial, fields", [
    pytest.param(USER_FILE, ("1234", "5678"), id="existing_file"),
    pytest.param(None, ("1000", "2000"), id="file_just_created_by_the_first_copy"),
])
def test_second_copy_in_the_same_directory_reads_the_same_values_and_writes_nothing(panel, initial, fields):
    if initial is not None:
        panel.write_settings(initial)
    first = panel.run_panel()
    first_window = first.wait_window()
    during_first_run = panel.settings_bytes()

    second = panel.run_panel()
    second_window = second.wait_window(exclude={first_window.hwnd})
    assert field_texts(second_window) == fields
    assert field_texts(first_window) == fields
    second.click(Control.SetButton1)   # a change the second copy cannot save
    second.close()
    assert second.wait() == 0
    assert panel.settings_bytes() == during_first_run

    first.close()
    assert first.wait() == 0
    assert panel.settings_bytes() == (initial if initial is not None else DEFAULT_SETTINGS)
    if initial is not None:
        assert not panel.settings_written_since_setup()


SHARING_VIOLATION = 32


# (access, share) of the other program: each leaves the panel only a read-only open.
@pytest.mark.parametrize("access, share", [("w", "r"), ("w", "rw"), ("r", "r")],
                         ids=["writing_sharing_read", "writing_sharing_all", "reading_sharing_read"])
def test_file_held_by_another_program_is_used_read_only_without_a_message(panel, access, share):
    panel.write_settings(USER_FILE)
    with panel.hold(panel.settings_path, access, share):
        # The way the panel opens the file for writing is closed by the holder.
        assert panel.hold(panel.settings_path, "rw", "r").start() == SHARING_VIOLATION
        run = panel.run_panel()
        window = run.wait_window()
        assert field_texts(window) == ("1234", "5678")
        run.click(Control.SetButton1)   # a change that cannot be saved
        run.close()
        assert run.wait() == 0
    assert panel.settings_bytes() == USER_FILE
    assert not panel.settings_written_since_setup()


@pytest.mark.parametrize("initial", [None, USER_FILE], ids=["file_created_at_start", "existing_file"])
def test_while_the_panel_runs_other_programs_may_read_the_file_but_not_write_it(panel, initial):
    if initial is not None:
        panel.write_settings(initial)
    run = panel.run_panel()
    run.wait_window()
    assert panel.hold(panel.settings_path, "w", "rw").start() == SHARING_VIOLATION
    reader = panel.hold(panel.settings_path, "r", "rw")
    assert reader.start() is None
    reader.release()
    run.close()
    assert run.wait() == 0


# ---- an edit saved to the file while the panel runs --------------------------------------
# The panel writes back, at its end, through the file it opened at start: an
# edit saved into that same file is overwritten, one saved as a new file moved
# over the old keeps its edit, and the panel's changes of the run then go to
# the old file, which is gone.
EDITED = USER_FILE.replace(b"CurFreq2 = 5678", b"CurFreq2 = 4321") + b"; saved by an editor meanwhile\r\n"
AFTER_THE_RUN = USER_FILE.replace(b"Form1 = 1", b"Form1 = 3")


def run_with_a_change(panel):
    """The panel started on USER_FILE, with one change of the run made (a waveform chosen)."""
    panel.write_settings(USER_FILE)
    run = panel.run_panel()
    run.wait_window()
    run.click(Control.Form1Button3)
    return run


def close_and_read(panel, run):
    run.close()
    assert run.wait() == 0
    return panel.settings_bytes()


def test_an_edit_saved_in_place_from_linux_is_overwritten_by_the_panels_rewrite(panel):
    run = run_with_a_change(panel)
    with open(panel.settings_path, "r+b") as f:   # Linux knows no share modes: this is not refused
        f.write(EDITED)
        f.truncate()
    assert panel.settings_bytes() == EDITED
    assert close_and_read(panel, run) == AFTER_THE_RUN


def test_an_edit_saved_by_replacing_the_file_from_linux_is_kept_and_the_runs_change_is_lost(panel):
    run = run_with_a_change(panel)
    fresh = panel.workdir / "wavedesk.ini.new"
    fresh.write_bytes(EDITED)
    os.replace(fresh, panel.settings_path)
    assert close_and_read(panel, run) == EDITED
    assert sorted(p.name for p in panel.workdir.iterdir()) == ["wavedesk.ini"]


ACCESS_DENIED = 5


# A Windows program cannot save the file while the panel holds it: the panel
# lets others only read it, so opening it for writing is a sharing violation,
# and moving a new file over it is refused too (the panel does not share
# deleting). The editor is told so; the panel's rewrite stands.
@pytest.mark.parametrize("how, error", [("in-place", SHARING_VIOLATION), ("replace", ACCESS_DENIED)],
                         ids=["in_place", "by_replacing"])
def test_a_windows_program_cannot_save_the_file_while_the_panel_runs(panel, how, error):
    run = run_with_a_change(panel)
    assert panel.save_as_editor(how, EDITED) == error
    assert panel.settings_bytes() == USER_FILE
    assert close_and_read(panel, run) == AFTER_THE_RUN
    assert sorted(p.name for p in panel.workdir.iterdir()) == ["wavedesk.ini"]


# A file that Notepad saved as "Unicode" or "Unicode big endian", with
# Russian comments: its port, COM2, is the generator's line and COM1 has no
# device, so a panel that did not read the file would fail to open COM1.
NOTEPAD_TEXT = (
    "; Настройки генератора\r\n"
    "Port = COM2\r\n"
    "BaudRate = 9600\r\n"
    "GenFreq = 20000000\r\n"
    "\r\n"
    "; Частоты каналов, Гц\r\n"
    "CurFreq1 = 1500\r\n"
    "CurFreq2=2500\r\n"
    "Form1 = 1\r\n"
)
NOTEPAD_REWRITTEN = (
    "\r\n"
    "; Настройки генератора\r\n"
    "Port = COM2\r\n"
    "BaudRate = 9600\r\n"
    "GenFreq = 20000000\r\n"
    "; Частоты каналов, Гц\r\n"
    "CurFreq1 = 1750\r\n"
    "CurFreq2 = 2500\r\n"
    "Form1 = 1\r\n"
)


@pytest.mark.parametrize("order", ["le", "be"], ids=["unicode", "unicode_big_endian"])
def test_a_unicode_file_names_the_port_and_frequencies_and_a_change_is_written_back_in_unicode(panel, gen, order):
    panel.write_settings(unicode_file(order, NOTEPAD_TEXT))
    panel.ports.disconnect("COM1")
    panel.ports.connect("COM2")
    run = panel.run_panel()
    window = run.wait_window()
    assert field_texts(window) == ("1500", "2500")
    driver = ChannelDriver(run)
    line = settled(gen)
    driver.click(Control.OnButton1)
    assert received_after(gen, line, 5).hex(" ") == "03 e9 26 31 00"   # 1500 Hz, on COM2
    line = settled(gen)
    driver.type_into(1, "1750")
    driver.click(Control.SetButton1)
    assert received_after(gen, line, 5).hex(" ") == "03 10 58 39 00"   # 1750 Hz
    run.close()
    assert run.wait() == 0
    written = panel.settings_bytes()
    assert written == unicode_file(order, NOTEPAD_REWRITTEN)
    # What any editor reads in it: the same mark, then the text.
    assert written[:2] == (b"\xff\xfe" if order == "le" else b"\xfe\xff")
    assert written.decode("utf-16") == NOTEPAD_REWRITTEN
