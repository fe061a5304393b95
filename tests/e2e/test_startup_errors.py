"""A settings file that can be neither opened nor created: the error box, and
the end of the program before anything else of start-up."""
import pytest

from harness.inspector import IDOK
from harness.panel_texts import CANNOT_CREATE_SETTINGS, ERROR_TITLE, MAIN_TITLE_PART, SETTINGS_FILE

KEPT = b"Port = COM1\r\nCurFreq1 = 1234\r\n"


# Each set-up makes the file impossible to open or create and returns a check
# that it is left as it was.
def settings_file_is_a_directory(panel):
    panel.settings_path.mkdir()
    (panel.settings_path / "inside.txt").write_bytes(b"kept")

    def unchanged():
        return panel.settings_path.is_dir() and (panel.settings_path / "inside.txt").read_bytes() == b"kept"
    return unchanged


def settings_file_held_without_sharing(panel):
    panel.write_settings(KEPT)
    holder = panel.hold(panel.settings_path, "rw", "none")
    assert holder.start() is None

    def unchanged():
        holder.release()
        return panel.settings_bytes() == KEPT and not panel.settings_written_since_setup()
    return unchanged


@pytest.mark.parametrize("setup, dismiss", [
    (settings_file_is_a_directory, "press_ok"),
    (settings_file_is_a_directory, "click"),
    (settings_file_held_without_sharing, "enter"),
], ids=["directory-ok_reported", "directory-ok_clicked", "held_without_sharing-enter"])
def test_settings_file_that_cannot_be_created_is_reported_and_ends_the_program(
        panel, gen, wine_session, setup, dismiss):
    unchanged = setup(panel)
    run = panel.run_panel()
    box = run.wait_error_box()
    assert (box.title, box.text) == (ERROR_TITLE, CANNOT_CREATE_SETTINGS)
    assert [b.id for b in box.visible_buttons] == [IDOK]
    assert not box.icon
    # Start-up stops at the settings: no window, and the port is not opened.
    assert panel.inspector.window(MAIN_TITLE_PART) is None
    assert wine_session.port_holders() == []

    run.dismiss(box, dismiss)
    assert run.wait() == 0
    assert panel.inspector.window(MAIN_TITLE_PART) is None
    assert unchanged()
    assert sorted(p.name for p in panel.workdir.iterdir()) == [SETTINGS_FILE]
    assert gen.received() == b""
