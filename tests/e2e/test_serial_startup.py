"""The serial port at start-up: which port is opened, the error box when it
cannot be, the line settings it is left with, and silence on the line."""
import time

import pytest

from harness.channel_driver import ChannelDriver
from harness.controls import CHANNELS
from harness.inspector import IDOK
from harness.line_reader import received_after
from harness.line_settings import LineSettings, read_line_settings
from harness.panel_texts import DEFAULT_SETTINGS, ERROR_TITLE, MAIN_TITLE_PART, NO_ACCESS_TO
from harness.settings_files import unicode_file
from harness.util import wait_until

# The longest name the panel opens, and one character more.
LONGEST_NAME = "COM" + "7" * 252
TOO_LONG_NAME = LONGEST_NAME + "8"


# (settings file, ports without a device, port name in the message). COM1 has
# its device in every case that does not list it: a name cut to its first four
# characters would open it and show the window instead of the box.
@pytest.mark.parametrize("settings, absent, name", [
    pytest.param(b"Port = COM5\r\n", [], "COM5", id="COM5_without_device"),
    pytest.param(b"Port = COM10\r\n", [], "COM10", id="COM10_is_named_whole"),
    pytest.param(b"Port = COM12\r\n", [], "COM12", id="COM12_is_named_whole"),
    pytest.param(b"Port = COM256\r\n", [], "COM256", id="COM256_beyond_the_port_map"),
    pytest.param(b"Port = COM1x\r\n", [], "COM1x", id="COM1x"),
    pytest.param(f"Port = {LONGEST_NAME}\r\n".encode(), [], LONGEST_NAME, id="longest_name"),
    pytest.param(f"Port = {TOO_LONG_NAME}\r\n".encode(), [], LONGEST_NAME + "…", id="too_long_is_cut_visibly"),
    pytest.param(unicode_file("le", "; Порт\r\nPort = COM3\r\n"), [], "COM3", id="COM3_in_a_Notepad_unicode_file"),
    pytest.param(unicode_file("be", "; Порт\r\nPort = COM3\r\n"), [], "COM3",
                 id="COM3_in_a_Notepad_unicode_big_endian_file"),
    pytest.param(b"CurFreq1 = 1000\r\n", ["COM1"], "COM1", id="no_Port_key_means_COM1"),
    pytest.param(b"Port = COM\r\n", [], "COM", id="COM"),
    pytest.param(b"Port =\r\n", [], "", id="empty_port"),
])
def test_port_that_cannot_be_opened_is_reported_and_ends_the_program(panel, gen, settings, absent, name):
    panel.write_settings(settings)
    for port in absent:
        panel.ports.disconnect(port)
    run = panel.run_panel()
    box = run.wait_error_box()
    assert (box.title, box.text) == (ERROR_TITLE, NO_ACCESS_TO + name)
    assert [b.id for b in box.visible_buttons] == [IDOK]
    assert not box.icon
    assert panel.inspector.window(MAIN_TITLE_PART) is None

    run.dismiss(box)
    assert run.wait() == 0
    assert panel.inspector.window(MAIN_TITLE_PART) is None
    assert panel.settings_bytes() == settings
    assert not panel.settings_written_since_setup()
    assert gen.received() == b""


def test_first_start_with_a_port_that_cannot_be_opened_still_writes_the_defaults(panel):
    panel.ports.disconnect("COM1")
    run = panel.run_panel()
    box = run.wait_error_box()
    assert box.text == NO_ACCESS_TO + "COM1"
    assert panel.settings_bytes() == b""
    run.dismiss(box, "enter")
    assert run.wait() == 0
    assert panel.settings_bytes() == DEFAULT_SETTINGS


# (Port value, the one port with a device behind it)
@pytest.mark.parametrize("value, port", [
    pytest.param(b"COM12", "COM12", id="COM12"),
    pytest.param(b"COM255", "COM255", id="COM255"),
    pytest.param(b"COM1 \t", "COM1", id="COM1_and_blanks"),
    pytest.param(b"\\\\.\\COM12", "COM12", id="COM12_written_in_the_device_namespace"),
])
def test_the_port_named_whole_is_opened_and_gets_the_frames(panel, gen, app_line, value, port):
    panel.ports.disconnect("COM1")
    panel.ports.connect(port)
    panel.write_settings(b"Port = " + value + b"\r\n")
    run = panel.run_panel()
    run.wait_window()
    assert read_line_settings(app_line).speed == 9600
    ChannelDriver(run).click(CHANNELS[1].on_button)
    assert received_after(gen, b"", 5).hex(" ").upper() == "03 9C C4 20 00"
    run.close()
    assert run.wait() == 0


@pytest.mark.parametrize("settings, speed", [
    pytest.param(None, 9600, id="first_start"),
    pytest.param(b"BaudRate = $2580\r\n", 9600, id="hexadecimal_2580"),
    pytest.param(b"BaudRate = 19200\r\n", 19200, id="19200"),
    pytest.param(b"BaudRate = 4800\r\n", 4800, id="4800"),
])
def test_line_is_set_to_the_baud_rate_8_data_bits_no_parity_one_stop_bit(
        panel, wine_session, app_line, settings, speed):
    if settings is not None:
        panel.write_settings(settings)
    run = panel.run_panel()
    run.wait_window()
    assert read_line_settings(app_line) == LineSettings(
        speed=speed, data_bits=8, parity="none", stop_bits=1, rtscts=False)
    assert wine_session.port_holders(), "the port is not open while the panel runs"
    run.close()
    assert run.wait() == 0
    wait_until(lambda: not wine_session.port_holders(), 5, "the port to be released at the end")


def test_nothing_is_sent_at_start_up_nor_at_close(panel, gen):
    run = panel.run_panel()
    run.wait_window()
    gen.send(b"\x55\xaa" * 8)   # whatever the generator says is never answered
    time.sleep(0.3)
    assert gen.received() == b""
    run.close()
    assert run.wait() == 0
    time.sleep(0.2)
    assert gen.received() == b""
