"""Faults from outside: the panel's process killed in the middle of a run, and
a `Port` value that names a file, a folder or a device that is no serial
port. (A port held by another program cannot be shown under Wine, which does
not refuse a second open of a serial device; the unit tests cover that open
failure against the fake port.)"""
import os
import shutil

import pytest

from harness.faults import entry_names, kill_unix_process, taskkill, tree_state, wait_killed
from harness.inspector import IDOK
from harness.panel_texts import ERROR_TITLE, FREQ_EDIT_1, MAIN_TITLE_PART, NO_ACCESS_TO, SET_BUTTON_1
from harness.util import wait_until

KILLS = [pytest.param(kill_unix_process, id="sigkill"), pytest.param(taskkill, id="taskkill")]

# A file that any rewrite would change: its blank line goes, and the spacing
# around "=" and the line without "=" are tidied.
EDITED = b"; wavedesk settings\r\n\r\n   Port=COM1\r\nCurFreq1 =1234\r\nhello\r\n"
EDITED_REWRITTEN = b"; wavedesk settings\r\nPort = COM1\r\nCurFreq1 = 1234\r\nhello = \r\nForm1 = 1\r\n"


def kill_after_a_change(panel, wine_session, run, kill):
    """Clicks SetButton1, so that the store holds a change, then kills the
    panel and waits until its process, window and port are gone."""
    run.wait_window()
    run.click(SET_BUTTON_1)
    kill(panel, run)
    wait_killed(run)
    wait_until(lambda: panel.inspector.window(MAIN_TITLE_PART) is None, 5, "the killed panel's window to go")
    wait_until(lambda: not wine_session.port_holders(), 5, "the killed panel's port to be released")


@pytest.mark.parametrize("kill", KILLS)
def test_killed_during_a_run_the_file_stays_as_it_was_and_is_free_for_the_next_run(
        panel, wine_session, kill):
    panel.write_settings(EDITED)
    kill_after_a_change(panel, wine_session, panel.run_panel(), kill)
    assert panel.settings_bytes() == EDITED
    assert not panel.settings_written_since_setup()

    # The killed process left no hold on the file: the next run opens it for
    # writing and saves its own change.
    run = panel.run_panel()
    assert run.wait_window().control(FREQ_EDIT_1).text == "1234"
    run.click(SET_BUTTON_1)
    run.close()
    assert run.wait() == 0
    assert panel.settings_bytes() == EDITED_REWRITTEN


@pytest.mark.parametrize("kill", KILLS)
def test_killed_during_a_first_run_the_file_it_created_stays_empty(panel, wine_session, kill):
    kill_after_a_change(panel, wine_session, panel.run_panel(), kill)
    assert panel.settings_bytes() == b""
    assert entry_names(panel.workdir) == ["wavedesk.ini"]


# ---- Port values that name no serial port ---------------------------------
#
# The device opened is \\.\ followed by the value. Under Wine \\.\C:\x opens
# the file C:\x (a disk file), \\.\C: the drive itself (type unknown) and
# \\.\NUL the null device (a character device that is no serial port:
# reading its line settings fails); \\.\CON and a folder do not open, and a
# name such as "wave" is looked up among the devices, never in the working
# directory.

KEPT = b"kept \x00\xff\r\n"
OLD_NS = 1_000_000_000 * 10**9   # 2001-09-09


def file_in_drive_c(panel, drive_c):
    (drive_c / "x").write_bytes(KEPT)


def folder_in_drive_c(panel, drive_c):
    (drive_c / "x").mkdir()
    (drive_c / "x" / "inside").write_bytes(KEPT)


def nothing(panel, drive_c):
    pass


def file_named_like_the_port_in_the_working_directory(panel, drive_c):
    (panel.workdir / "wave").write_bytes(KEPT)


# id: (Port value, what is put in place first)
PORT_CASES = {
    "file_C_x": ("C:\\x", file_in_drive_c),
    "folder_C_x": ("C:\\x", folder_in_drive_c),
    "absent_C_x": ("C:\\x", nothing),
    "drive_C": ("C:", nothing),
    "null_device": ("NUL", nothing),
    "console": ("CON", nothing),
    "relative_name_of_a_file_in_the_working_directory": ("wave", file_named_like_the_port_in_the_working_directory),
}


@pytest.fixture
def drive_c(wine_session):
    """The prefix's C: drive, with whatever a test puts at C:\\x taken away after it."""
    drive = wine_session.prefix / "drive_c"
    yield drive
    target = drive / "x"
    if target.is_dir() and not target.is_symlink():
        shutil.rmtree(target)
    elif target.exists() or target.is_symlink():
        target.unlink()


def age(root):
    """Gives everything under root an old modification time, so that any
    write during the run shows."""
    for path in [root, *root.rglob("*")] if root.is_dir() else [root]:
        os.utime(path, ns=(OLD_NS, OLD_NS), follow_symlinks=False)


@pytest.mark.parametrize("value, setup", PORT_CASES.values(), ids=PORT_CASES.keys())
def test_port_naming_a_file_folder_or_other_device_is_refused_and_left_untouched(
        panel, gen, wine_session, drive_c, value, setup):
    settings = b"Port = " + value.encode("ascii") + b"\r\n"
    panel.write_settings(settings)
    setup(panel, drive_c)
    for place in (drive_c / "x", panel.workdir):
        if place.exists():
            age(place)
    drive_entries = entry_names(drive_c)
    at_c_x = tree_state(drive_c / "x")
    workdir = tree_state(panel.workdir)

    run = panel.run_panel()
    box = run.wait_error_box()
    assert (box.title, box.text) == (ERROR_TITLE, NO_ACCESS_TO + value)
    assert [b.id for b in box.visible_buttons] == [IDOK]
    assert panel.inspector.window(MAIN_TITLE_PART) is None
    run.dismiss(box)
    assert run.wait() == 0

    assert entry_names(drive_c) == drive_entries
    assert tree_state(drive_c / "x") == at_c_x
    assert tree_state(panel.workdir) == workdir   # settings file included: not rewritten
    assert gen.received() == b""
