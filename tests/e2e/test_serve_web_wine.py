"""wavedesk-send.exe serve under Wine serves the same web page to the same
browser (headless Chromium): the page loads and shows who the instrument
is, a channel switched on and a frequency typed and Entered reach the
generator on the session's COM1, and the page shows the exact output."""
import pytest
from selenium.webdriver.common.by import By

from harness import browser
from harness.line_reader import settled
from harness.scpi_server import WEB
from harness.util import wait_until
from test_sender_serve import F1500
from test_serve_web import channel_part, loaded, set_frequency, shows

FRAME_1500 = "03 E9 26 31 00"   # channel 1 at 1.5 kHz, as the panel sends it


def test_the_windows_build_serves_the_page_and_sets_a_frequency(panel, gen, wine_serve):
    if browser.missing():
        pytest.fail(f"{browser.missing()} is not installed: run scripts/install-deps.sh", pytrace=False)
    _, port, lines = wine_serve(["--listen", "127.0.0.1:0", "--http", "0"],
                                lambda now: any(WEB.match(l) for l in now))
    url = next(WEB.match(l).group(1) for l in lines() if WEB.match(l))
    with browser.chromium() as d:
        loaded(d, url)
        assert d.find_element(By.ID, "id-model").text == "wavedesk-send"
        assert f"TCPIP::127.0.0.1::{port}::SOCKET" in d.find_element(By.ID, "resources").text
        gen.drain()
        channel_part(d, 1, "turn-on").click()
        wait_until(lambda: len(gen.received()) >= 5, 10, "the switching on at the generator")
        set_frequency(d, 1, "1.5 kHz")
        wait_until(lambda: len(gen.received()) >= 10, 10, "the frame of 1.5 kHz at the generator")
        data = settled(gen)
        assert data[5:10].hex(" ").upper() == FRAME_1500, data.hex(" ")
        shows(d, 1, "exact", f"{F1500} Hz")
        assert browser.console_errors(d) == []
        assert browser.outside(browser.requested_urls(d), url[:-1]) == []
