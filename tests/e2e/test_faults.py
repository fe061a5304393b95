"""Faults from outside: the panel's process killed in the middle of a run, a
`Port` value that names a file, a folder or a device that is no serial
port, a full disk under the settings file and a settings file of 640 MiB.
(A port held by another program cannot be shown under Wine, which does not
refuse a second open of a serial device; the unit tests cover that open
failure against the fake port.)"""
import os
import shutil
import subprocess

import pytest

from harness.channel_driver import ChannelDriver
from harness.controls import Control
from harness.faults import entry_names, kill_unix_process, taskkill, tree_state, wait_killed
from harness.inspector import IDOK
from harness.panel_texts import ERROR_TITLE, MAIN_TITLE_PART, NO_ACCESS_TO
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
    run.click(Control.SetButton1)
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
    assert run.wait_window().control(Control.FreqEdit1).text == "1234"
    run.click(Control.SetButton1)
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


# ---- a full disk and a huge settings file ------------------------------------

TMPFS_BYTES = 64 * 1024


@pytest.fixture
def small_disk(panel):
    """The working directory on a tmpfs of its own of 64 KiB, mounted by the
    test; skipped where mounting is refused (no root, or in a container
    without the right to mount)."""
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={TMPFS_BYTES},mode=0755", "tmpfs",
                           str(panel.workdir)], capture_output=True, text=True)
    if done.returncode != 0:
        pytest.skip(f"a tmpfs cannot be mounted here ({done.stderr.strip() or done.returncode}): "
                    f"the full-disk rewrite is covered by the unit tests only")
    try:
        yield panel.workdir
    finally:
        panel.cleanup()   # nothing may hold a file there when it is unmounted
        subprocess.run(["umount", "-l", str(panel.workdir)], capture_output=True)


def fill(directory):
    """Takes every free byte of the file system under directory."""
    fd = os.open(directory / "filler", os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
    try:
        for size in (4096, 1024, 256, 64, 16, 4, 1):
            try:
                while os.write(fd, b"\xAA" * size) == size:
                    pass
            except OSError:
                pass
    finally:
        os.close(fd)


# A file that fills its last block to the byte, so that any growth needs a block
# the disk does not have; GenFreq stands after the line that grows.
PAGE = 4096
GROWING_HEAD = b"CurFreq1 = 1000\r\nGenFreq = 20000000\r\n; "
GROWING = GROWING_HEAD + b"n" * (PAGE - len(GROWING_HEAD) - 2) + b"\r\n"


def test_a_rewrite_on_a_full_disk_leaves_the_file_whole_as_it_was(panel, small_disk):
    panel.write_settings(GROWING)
    fill(small_disk)
    run = panel.run_panel()
    window = run.wait_window()
    driver = ChannelDriver(run)
    driver.type_into(1, "123456789")
    driver.click(Control.SetButton1)
    run.close()
    assert run.wait() == 0
    # Not a file cut off after "CurFreq1 = 123456789" (whose GenFreq would be
    # read as a smaller number next time): the old bytes, whole.
    assert panel.settings_bytes() == GROWING

    # With room on the disk again, the same change is saved whole.
    os.unlink(small_disk / "filler")
    run = panel.run_panel()
    run.wait_window()
    driver = ChannelDriver(run)
    driver.type_into(1, "123456789")
    driver.click(Control.SetButton1)
    run.close()
    assert run.wait() == 0
    assert panel.settings_bytes() == GROWING.replace(b"CurFreq1 = 1000", b"CurFreq1 = 123456789") + b"Form1 = 1\r\n"


HUGE_HEAD = b"CurFreq1 = 1234\r\n"
HUGE_BYTES = 640 * 1024 * 1024


def test_a_settings_file_of_640_MiB_is_held_or_treated_as_unreadable_without_a_crash(panel):
    """A file this size ended the program with std::bad_alloc before its
    window opened. Made sparse, so that it costs no disk and little time. Its
    rest after the first line is one line of NUL bytes: an entry whose key is
    640 MiB long."""
    # The rewrite at the end writes the whole file for real (and a failed one
    # writes the old bytes back): on a disk without that room this would be
    # the full-disk test, not this one.
    free = shutil.disk_usage(panel.settings_path.parent).free
    if free < 3 * HUGE_BYTES:
        pytest.skip(f"needs {3 * HUGE_BYTES >> 20} MiB free beside the settings file, has {free >> 20} MiB")
    with open(panel.settings_path, "wb") as f:
        f.write(HUGE_HEAD)
        f.truncate(HUGE_BYTES)
    run = panel.run_panel()
    window = run.wait_window(timeout=60)
    held = window.control(Control.FreqEdit1).text
    assert held in ("1234", "1000")   # the file's value, or the defaults of a file too large to hold
    run.click(Control.SetButton1)
    run.close()
    assert run.wait(timeout=120) == 0
    size = panel.settings_path.stat().st_size
    with open(panel.settings_path, "rb") as f:
        head = f.read(len(HUGE_HEAD))
        f.seek(max(size - 64, 0))
        tail = f.read()
    if held == "1000":
        # Treated as unreadable: never written.
        assert (size, head, tail) == (HUGE_BYTES, HUGE_HEAD, bytes(64))
    else:
        # Held: written back whole, or left whole when the memory for the new
        # content was not there.
        written = (HUGE_BYTES + len(b" = \r\nForm1 = 1\r\n"), HUGE_HEAD, bytes(64 - 16) + b" = \r\nForm1 = 1\r\n")
        assert (size, head, tail) in (written, (HUGE_BYTES, HUGE_HEAD, bytes(64)))
    print(f"640 MiB settings file: {'held' if held == '1234' else 'unreadable'}, "
          f"{'rewritten' if size != HUGE_BYTES else 'left as it was'}")
    panel.settings_path.unlink()   # a rewritten copy is no longer sparse: give its disk space back now
