"""The serial port at start-up: which port is opened, the error box when it
cannot be, the line settings it is left with, and silence on the line."""
import time

import pytest

from harness.inspector import IDOK
from harness.line_settings import LineSettings, read_line_settings
from harness.panel_texts import DEFAULT_SETTINGS, ERROR_TITLE, MAIN_TITLE_PART, NO_ACCESS_TO
from harness.util import wait_until


# (settings file, ports without a device, port name in the message)
@pytest.mark.parametrize("settings, absent, name", [
    pytest.param(b"Port = COM5\r\n", [], "COM5", id="COM5_without_device"),
    pytest.param(b"Port = COM10\r\n", ["COM1"], "COM1", id="COM10_is_cut_to_COM1"),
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


@pytest.mark.parametrize("value", [b"COM10", b"COM12", b"COM1 \t"])
def test_port_values_that_name_COM1_open_it(panel, app_line, value):
    panel.write_settings(b"Port = " + value + b"\r\n")
    run = panel.run_panel()
    run.wait_window()
    assert read_line_settings(app_line).speed == 9600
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
