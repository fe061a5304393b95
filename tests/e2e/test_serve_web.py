"""wavedesk-send serve's web page, the native build, against the virtual
generator on a pty. In a real browser (headless Chromium driven by
Selenium): the page shows who the instrument is; a frequency typed and
Entered reaches the generator and the page shows the exact output; a SCPI
client's change shows within a second; an out-of-range frequency is shown
beside its field and nothing reaches the line; the browser's log has no
error beyond the 4xx the test provoked and no request left the
instrument; on a phone's width, at 200 %, from the keyboard, to a screen
reader and in Russian; Identify and the SCPI console. Over raw sockets: a
table of who may not come in, each refused as said with nothing sent;
keep-alive, HTTP/1.0 and Connection: close; a PUT answered once its frame
went out; event streams, eight at once, keeping their places and closed
when their peer goes; a trickler's place given up; port 80 by default, or
one line saying why not."""
import os
import socket
import subprocess
import time

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import browser
from harness.http_client import EventStream, call, exchange, read_answer, request_bytes
from harness.loopback import free_portmapper_address
from harness.net_namespace import NetNamespace
from harness.scpi_server import LISTENING, WEB, ask, closed_by_peer, connect
from harness.sender import native_sender
from harness.util import HarnessError, wait_until
from test_sender_native import gen, line, programs, work  # noqa: F401 (fixtures)
from test_sender_serve import F1000, F1500, IDN, serve  # noqa: F401 (fixtures)

VERSION = IDN.split(",")[3]
WORD_1500 = 3221225   # 1500 Hz at the default step (20 MHz / 10 / 2^32)
MOST = 16             # the web page's places (tools/serve/serve_listeners.h)
STREAMS = 8           # event streams at once (tools/web/web_session.h)


@pytest.fixture(autouse=True)
def the_browser_is_there():
    if browser.missing():
        pytest.fail(f"{browser.missing()} is not installed: run scripts/install-deps.sh", pytrace=False)


def channel_part(driver, channel, cls):
    return driver.find_element(By.CSS_SELECTOR, f"section[aria-labelledby='ch{channel}-title'] .{cls}")


def shows(driver, channel, cls, text, timeout=5):
    wait_until(lambda: channel_part(driver, channel, cls).text == text, timeout,
               f"channel {channel}'s {cls} to show {text!r}")


def loaded(driver, url):
    driver.get(url)
    wait_until(lambda: driver.find_element(By.ID, "id-model").text != "", 10, "the page to show the identity")
    return driver


def set_frequency(driver, channel, text):
    field = driver.find_element(By.ID, f"ch{channel}-frequency")
    field.clear()
    field.send_keys(text, Keys.ENTER)


# ---- in a real browser ----------------------------------------------------------

def test_the_page_sets_a_frequency_and_shows_every_clients_change(serve, gen):
    web = serve(http=True)
    assert f"web page at http://127.0.0.1:{web.web_port}/" in web.lines()[:3]
    with browser.chromium() as d:
        loaded(d, web.url)
        assert d.find_element(By.ID, "id-manufacturer").text == "wavedesk"
        assert d.find_element(By.ID, "id-model").text == "wavedesk-send"
        assert d.find_element(By.ID, "id-serial").text == IDN.split(",")[2]
        assert d.find_element(By.ID, "id-version").text == VERSION
        assert "127.0.0.1" in d.find_element(By.ID, "id-addresses").text
        assert f"TCPIP::127.0.0.1::{web.port}::SOCKET" in d.find_element(By.ID, "resources").text
        channel_part(d, 1, "turn-on").click()
        wait_until(lambda: len(gen.frames()) == 1, 5, "channel 1's switching on to reach the generator")
        set_frequency(d, 1, "1.5 kHz")
        wait_until(lambda: len(gen.frames()) == 2, 5, "the frame of 1.5 kHz to reach the generator")
        assert gen.frames()[1].startswith(f"frame ch=1 word={WORD_1500} ")
        shows(d, 1, "exact", f"{F1500} Hz")
        shows(d, 1, "asked", "1500 Hz")

        # Another client on the raw socket: shown within a second, through the events.
        with connect("127.0.0.1", web.port) as s:
            assert ask(s, "OUTP2 ON;SOUR2:FREQ 1000;*OPC?") == "1"
            said = time.monotonic()
            shows(d, 2, "asked", "1000 Hz", timeout=1)
            shows(d, 2, "exact", f"{F1000} Hz", timeout=1)
            assert time.monotonic() - said < 1

        # Out of range: the command line's words beside the field, nothing sent.
        frames = len(gen.frames())
        set_frequency(d, 1, "3 MHz")
        error = d.find_element(By.ID, "ch1-error")
        wait_until(lambda: "frequency 3000000 Hz is out of range" in error.text, 5, "the range error beside the field")
        set_frequency(d, 1, "1.5 mHz")
        wait_until(lambda: "millihertz or megahertz" in error.text, 5, "the small m refused beside the field")
        time.sleep(0.3)
        assert len(gen.frames()) == frames
        shows(d, 1, "asked", "1500 Hz")
        assert browser.console_errors(d, allowed_statuses=(400,)) == []
        assert browser.outside(browser.requested_urls(d), web.origin) == []


def test_the_page_on_a_phone_at_200_percent_from_the_keyboard_and_to_a_screen_reader(serve, gen, tmp_path):
    web = serve(http=True)
    with browser.chromium() as d:
        browser.as_phone(d, 360)
        loaded(d, web.url)
        assert not browser.overflows_sideways(d), "a phone's width scrolls sideways"
        d.save_screenshot(str(tmp_path / "phone.png"))
    with browser.chromium() as d:
        browser.as_zoomed(d, 200)   # a 1200-pixel window at 200 %: 600 CSS pixels wide
        loaded(d, web.url)
        assert d.execute_script("return window.innerWidth") == 600
        assert not browser.overflows_sideways(d), "200 % scrolls sideways"

        # The keyboard alone: Tab to channel 1's field, Tab, Tab to On, Enter; then back and a frequency.
        keys = ActionChains(d)
        for _ in range(12):
            if d.execute_script("return document.activeElement.id") == "ch1-frequency":
                break
            keys.send_keys(Keys.TAB).perform()
        assert d.execute_script("return document.activeElement.id") == "ch1-frequency"
        keys.send_keys(Keys.TAB, Keys.TAB).perform()
        assert d.switch_to.active_element.get_attribute("aria-label") == "Generator 1: On"
        keys.send_keys(Keys.ENTER).perform()
        wait_until(lambda: len(gen.frames()) == 1, 5, "On pressed with Enter to send the frame")
        keys.key_down(Keys.SHIFT).send_keys(Keys.TAB, Keys.TAB).key_up(Keys.SHIFT).perform()
        assert d.execute_script("return document.activeElement.id") == "ch1-frequency"
        keys.key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL).send_keys("1.5 kHz", Keys.ENTER).perform()
        wait_until(lambda: len(gen.frames()) == 2, 5, "the frequency set from the keyboard")
        assert gen.frames()[1].startswith(f"frame ch=1 word={WORD_1500} ")

        # Every control has a name, and each says its channel.
        d.execute_cdp_cmd("Accessibility.enable", {})
        names = {}
        for node in d.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]:
            role = node.get("role", {}).get("value")
            if role in ("button", "textbox", "radio"):
                names.setdefault(role, []).append(node.get("name", {}).get("value", ""))
        assert all(all(names[r]) for r in names), names
        for channel in (1, 2):
            for control in ("Frequency, Hz", "Set", "On", "Off"):
                assert sum(n == f"Generator {channel}: {control}" for r in names for n in names[r]) == 1, control
        assert len(names["radio"]) == 8


def test_the_page_in_russian_with_the_panels_words(serve, gen):
    web = serve(http=True)
    with browser.chromium(language="ru-RU") as d:
        loaded(d, web.url)
        assert d.find_element(By.TAG_NAME, "html").get_attribute("lang") == "ru"
        assert d.find_element(By.ID, "ch1-title").text == "Генератор 1"
        texts = [b.text for b in d.find_elements(By.CSS_SELECTOR, "section[aria-labelledby='ch1-title'] button")]
        assert texts == ["Установить", "Вкл.", "Выкл."]
        labels = d.find_elements(By.CSS_SELECTOR, "section[aria-labelledby='ch2-title'] .waves label")
        assert [l.text for l in labels] == ["Синус", "Треугольник", "Пила", "Меандр"]
        assert browser.console_errors(d) == []


def test_identify_is_said_and_shown_until_pressed_again_and_the_console_reads_scpi(serve, gen):
    web = serve(http=True)
    with browser.chromium() as d:
        loaded(d, web.url)
        identify = d.find_element(By.ID, "identify")
        identify.click()
        wait_until(lambda: d.find_element(By.ID, "identify-note").is_displayed(), 5, "Identify shown on")
        assert identify.get_attribute("aria-pressed") == "true"
        wait_until(lambda: any(l.startswith("identify: the browser at 127.0.0.1:") and "asks where the generator is" in l
                               and "Chrome" in l for l in web.lines()), 5, "serve to say which browser asks")
        identify.click()
        wait_until(lambda: not d.find_element(By.ID, "identify-note").is_displayed(), 5, "Identify shown off")
        wait_until(lambda: any(l.startswith("identify off: ") for l in web.lines()), 5, "serve to say it is off")

        # SCPI's way: mHz is megahertz there, as the note beside the line says.
        assert "MHZ and mHz are both megahertz" in d.find_element(By.ID, "scpi-note").text
        line_field = d.find_element(By.ID, "scpi")
        line_field.send_keys("OUTP2 ON;SOUR2:FREQ 1 mHz;*OPC?;SOUR2:FREQ?", Keys.ENTER)
        log = d.find_element(By.ID, "scpi-log")
        wait_until(lambda: "Answers: 1; 1000000" in log.text, 5, "the console's answers: 1 mHz read as 1 MHz")
        wait_until(lambda: len(gen.frames()) == 2, 5, "the console's frames at the generator")
        line_field.send_keys("SOUR1:FREQ 1e12", Keys.ENTER)
        wait_until(lambda: '-222,"Data out of range"' in log.text, 5, "the console's error")
        assert browser.console_errors(d) == []


# ---- over raw sockets -------------------------------------------------------------

JSON = "Content-Type: application/json"
ON = '{"on": true}'

NOBODY_IN = {
    # DNS rebinding: a name that is not the instrument's reads and writes nothing.
    "a_rebound_name_reading": (request_bytes("GET", "/api/state", host="evil.example"), 421, True),
    "a_rebound_name_writing": (request_bytes("PUT", "/api/channels/1", host="evil.example:8080", fields=[JSON],
                                             body=ON), 421, True),
    "a_rebound_name_with_our_port": (request_bytes("GET", "/", host="127.0.0.2"), 421, True),
    # Writes: JSON only, from the page's own origin.
    "a_write_without_its_type": (request_bytes("PUT", "/api/channels/1", body=ON), 415, True),
    "a_text_plain_post": (request_bytes("POST", "/api/scpi", fields=["Content-Type: text/plain"],
                                        body='{"command": "OUTP1 ON"}'), 415, True),
    "a_cross_site_form_post": (request_bytes("POST", "/api/scpi", fields=[
        "Content-Type: application/x-www-form-urlencoded", "Origin: http://evil.example"], body="command=OUTP1+ON"),
        403, True),
    "another_sites_origin": (request_bytes("PUT", "/api/channels/1", fields=[JSON, "Origin: http://evil.example"],
                                           body=ON), 403, True),
    "another_ports_origin": (request_bytes("PUT", "/api/channels/1", fields=[JSON, "Origin: http://127.0.0.1:1"],
                                           body=ON), 403, True),
    "a_sandboxed_pages_origin": (request_bytes("POST", "/api/identify", fields=[JSON, "Origin: null"], body=ON),
                                 403, True),
    "another_sites_event_stream": (request_bytes("GET", "/api/events", fields=["Origin: http://evil.example"]),
                                   403, True),
    # Bounds.
    "a_request_line_over_8_KiB": (b"GET /" + b"a" * 8200 + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 414, True),
    "headers_over_8_KiB": (request_bytes("GET", "/", fields=["X-Pad: " + "p" * 8200]), 431, True),
    "a_body_over_16_KiB": (request_bytes("PUT", "/api/channels/1", fields=[JSON, "Content-Length: 16385"]),
                           413, True),
    "a_body_without_a_length": (request_bytes("PUT", "/api/channels/1", fields=[JSON], body=ON, length=False),
                                411, True),
    "a_chunked_body": (request_bytes("PUT", "/api/channels/1", fields=[JSON, "Transfer-Encoding: chunked"],
                                     body="c\r\n" + ON + "\r\n0\r\n\r\n", length=False), 411, True),
    "another_method": (request_bytes("DELETE", "/api/channels/1"), 405, True),
    "a_cors_preflight": (request_bytes("OPTIONS", "/api/channels/1", fields=[
        "Origin: http://evil.example", "Access-Control-Request-Method: PUT"]), 405, True),
    "a_channel_that_is_not_there": (request_bytes("PUT", "/api/channels/3", fields=[JSON], body=ON), 404, True),
    "a_file_path": (request_bytes("GET", "/../../etc/passwd"), 404, True),
    "a_terminals_escape_in_a_field": (request_bytes("POST", "/api/identify", fields=[JSON, "User-Agent: a\x1b[2Jb"],
                                                    body=ON), 400, True),
    "not_http": (b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + b"\x00" * 40 + b"\r\n\r\n", 400, True),
    # The body, checked whole before any of it is done.
    "an_unknown_key_beside_a_good_one": (request_bytes("PUT", "/api/channels/1", fields=[JSON],
                                                       body='{"on": true, "frequncy": 1}'), 400, False),
    "a_good_key_beside_a_bad_frequency": (request_bytes("PUT", "/api/channels/1", fields=[JSON],
                                                        body='{"on": true, "frequency": "1.5 mHz"}'), 400, False),
    "a_frequency_out_of_range": (request_bytes("PUT", "/api/channels/2", fields=[JSON],
                                               body='{"on": true, "frequency": 2e6}'), 400, False),
    "a_scpi_command_of_two_lines": (request_bytes("POST", "/api/scpi", fields=[JSON],
                                                  body='{"command": "OUTP1 ON\\nOUTP2 ON"}'), 400, False),
}


def test_nobody_comes_in_where_they_do_not_belong_and_nothing_is_sent(serve, gen):
    web = serve(http=True)
    for name, (data, status, closes) in NOBODY_IN.items():
        with socket.create_connection(("127.0.0.1", web.web_port), timeout=5) as s:
            s.sendall(data)
            answer, _ = read_answer(s)
            assert answer.status == status, f"{name}: {answer.head[:80]!r}"
            assert "error" in answer.json(), name
            assert not [f for f in answer.fields if f.startswith("access-control-")], name
            assert answer.fields["x-content-type-options"] == "nosniff", name
            if closes:
                assert closed_by_peer(s, 2), f"{name}: refused on its header, its connection is closed"
        assert gen.received_nothing(), f"{name} sent something to the line"
    assert call("127.0.0.1", web.web_port, "GET", "/api/state").json()["channels"][0]["on"] is False
    # The same write from the page's own origin does go through.
    own = call("127.0.0.1", web.web_port, "PUT", "/api/channels/1", {"on": True},
               fields=[f"Origin: http://127.0.0.1:{web.web_port}"])
    assert own.status == 200 and own.json()["channels"][0]["on"] is True
    wait_until(lambda: len(gen.frames()) == 1, 5, "the allowed write's frame")


def test_keep_alive_http_1_0_and_connection_close(serve, gen):
    web = serve(http=True)
    with socket.create_connection(("127.0.0.1", web.web_port), timeout=5) as s:
        rest = b""
        for _ in range(3):   # one connection, one answer after another
            s.sendall(request_bytes("GET", "/api/state"))
            answer, rest = read_answer(s, rest)
            assert answer.status == 200 and "connection" not in answer.fields
        s.sendall(request_bytes("GET", "/lxi", fields=["Connection: close"]))
        answer, _ = read_answer(s, rest)
        assert answer.status == 301 and answer.fields["location"] == "/"
        assert answer.fields["connection"] == "close" and closed_by_peer(s, 2)
    for version_request in (request_bytes("GET", "/", version="1.0", host=None),
                            request_bytes("GET", "/", version="1.0")):
        with socket.create_connection(("127.0.0.1", web.web_port), timeout=5) as s:
            s.sendall(version_request)
            answer, _ = read_answer(s)
            assert answer.status == 200 and answer.fields["connection"] == "close" and closed_by_peer(s, 2)
            assert answer.fields["content-security-policy"].startswith("default-src 'none'; script-src 'sha256-")
    page = call("127.0.0.1", web.web_port, "GET", "/")
    assert b"http://" not in page.body.split(b"<body>")[1] and b"https://" not in page.body
    xml = call("127.0.0.1", web.web_port, "GET", "/lxi/identification")
    assert xml.fields["content-type"].startswith("text/xml")
    assert b'<LXIDevice xmlns="http://lxistandard.org/schemas/InstrumentIdentification/2.0">' in xml.body
    assert f"<SerialNumber>{IDN.split(',')[2]}</SerialNumber>".encode() in xml.body
    assert f"<InstrumentAddressString>TCPIP::127.0.0.1::{web.port}::SOCKET</InstrumentAddressString>".encode() in xml.body
    assert b"::INSTR" not in xml.body   # no VXI-11 asked for
    assert gen.received_nothing()


def test_a_put_is_answered_once_its_frame_went_out_and_scpi_shares_the_engine(serve, gen):
    web = serve(http=True)
    answer = call("127.0.0.1", web.web_port, "PUT", "/api/channels/1", {"on": True, "frequency": "1.5 kHz",
                                                                         "waveform": "square"})
    assert answer.status == 200
    channel = answer.json()["channels"][0]
    assert channel == {"channel": 1, "on": True, "waveform": "square", "frequency": 1500, "output": float(F1500),
                       "lastFrameWhole": True}
    wait_until(lambda: len(gen.frames()) == 1, 1, "the frame at the generator just after the answer")
    assert gen.frames()[0].startswith(f"frame ch=1 word={WORD_1500} "), "one frame: the switching on at 1.5 kHz"
    answer = call("127.0.0.1", web.web_port, "POST", "/api/scpi", {"command": "SOUR1:FREQ?;FUNC?;SOUR1:FREQ 1e12"})
    assert answer.json() == {"answers": [F1500, "SQU"], "errors": ['-222,"Data out of range"']}
    with connect("127.0.0.1", web.port) as s:   # the raw client sees what the page set
        assert ask(s, "SOUR1:FREQ?;OUTP1?") == f"{F1500};1"
        assert ask(s, "SYST:ERR?") == '0,"No error"', "the web's errors are its own"


def test_event_streams_eight_at_once_keep_their_places_and_close_when_their_peer_goes(serve, gen):
    idle_ms = 600
    web = serve(http=True, env={**os.environ, "WAVEDESK_SERVE_IDLE_MS": str(idle_ms)})
    streams = [EventStream("127.0.0.1", web.web_port) for _ in range(STREAMS)]
    try:
        for s in streams:
            assert s.answer.status == 200 and s.answer.fields["content-type"] == "text/event-stream"
            assert s.next_state()["channels"][1]["frequency"] == 2000
        ninth = exchange("127.0.0.1", web.web_port, request_bytes("GET", "/api/events"))
        assert ninth.status == 503 and int(ninth.fields["retry-after"]) > 0
        # Idle past the rule, then every other place taken and a newcomer more: never a stream given up.
        time.sleep(idle_ms / 1000 + 0.2)
        others = [socket.create_connection(("127.0.0.1", web.web_port), timeout=5) for _ in range(MOST - STREAMS)]
        time.sleep(idle_ms / 1000 + 0.2)
        newcomer = call("127.0.0.1", web.web_port, "GET", "/api/state")
        assert newcomer.status == 200
        wait_until(lambda: sum(closed_by_peer(o, 0.05) for o in others) >= 1, 5, "an idle keep-alive one given up")
        with connect("127.0.0.1", web.port) as raw:
            assert ask(raw, "SOUR2:FREQ 1500;*OPC?") == "1"
            said = time.monotonic()
            for s in streams:
                assert s.next_state(timeout=1)["channels"][1]["frequency"] == 1500
            assert time.monotonic() - said < 1
        # A stream whose peer goes gives its place.
        streams.pop().close()
        wait_until(lambda: EventStream("127.0.0.1", web.web_port).answer.status == 200, 5, "the freed place")
        for o in others:
            o.close()
    finally:
        for s in streams:
            s.close()
    assert gen.received_nothing()   # SOUR2 is off: nothing to send


def test_a_request_left_unfinished_gives_its_place_as_a_trickler(serve, gen):
    piece_ms = 500
    web = serve(http=True, env={**os.environ, "WAVEDESK_SERVE_PIECE_MS": str(piece_ms)})
    tricklers = [socket.create_connection(("127.0.0.1", web.web_port), timeout=5) for _ in range(MOST)]
    try:
        for t in tricklers:
            t.sendall(b"GET /api/state HTTP/1.1\r\nHo")
        time.sleep(piece_ms / 1000 + 0.3)
        assert call("127.0.0.1", web.web_port, "GET", "/api/state").status == 200
        assert sum(closed_by_peer(t, 0.2) for t in tricklers) == 1, "the newcomer took one trickler's place"
    finally:
        for t in tricklers:
            t.close()


def serve_in(ns, line, work, extra, prefix=()):
    """serve in the namespace with the page's port left to its default."""
    args = [*prefix, str(native_sender()), "--port", str(line.app), "serve", "--listen", "127.0.0.1:0", *extra]
    return subprocess.Popen(ns.command(*args), cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def first_lines(process, until, timeout=10):
    """stdout's lines until one matches `until`, and stderr once it stopped."""
    lines = []
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        line_read = process.stdout.readline().rstrip("\n")
        lines.append(line_read)
        if until(line_read):
            break
    process.terminate()
    _, err = process.communicate(timeout=10)
    return lines, err


def test_port_80_by_default_or_one_line_why_not_and_the_rest_goes_on(line, gen, work):
    try:
        ns = NetNamespace("web").__enter__()
    except HarnessError as error:
        pytest.fail(f"a network namespace of the test's own cannot be made here ({error}); it is what gives "
                    "port 80 free whatever the machine runs", pytrace=False)
    try:
        lines, err = first_lines(serve_in(ns, line, work, []), lambda l: WEB.match(l) is not None)
        assert LISTENING.match(lines[0]) and lines[1] == "web page at http://127.0.0.1/", lines + [err]
        # Without the right to bind a port below 1024 (a user's own, as root without the capability).
        lines, err = first_lines(serve_in(ns, line, work, [], prefix=["setpriv", "--bounding-set=-net_bind_service"]),
                                 lambda l: LISTENING.match(l) is not None)
        assert LISTENING.match(lines[0]), lines
        assert ("web page not served: port 80 on 127.0.0.1:80 cannot be had (Permission denied): a port below "
                "1024 needs root on Linux, or once: sudo setcap cap_net_bind_service=+ep") in err, err
        assert err.count("web page not served") == 1
    finally:
        ns.__exit__(None, None, None)
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        port = taken.getsockname()[1]
        done = subprocess.Popen([str(native_sender()), "--port", str(line.app), "serve", "--listen", "127.0.0.1:0",
                                 "--http", str(port)], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        lines, err = first_lines(done, lambda l: LISTENING.match(l) is not None)
        assert f"web page not served: port {port} on 127.0.0.1:{port} cannot be had (address already in use" in \
            err.lower() or "in use" in err, err
    done = subprocess.Popen([str(native_sender()), "--port", str(line.app), "serve", "--listen", "127.0.0.1:0",
                             "--no-http"], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    time.sleep(0.5)
    lines, err = first_lines(done, lambda l: LISTENING.match(l) is not None)
    assert not any("web page" in l for l in lines) and "web page" not in err
    assert gen.received_nothing()


def test_with_vxi11_the_page_names_both_resources(serve, gen):
    host, portmapper = free_portmapper_address()
    web = serve(host=host, vxi11=True, portmapper_port=portmapper, http=True)
    state = call(host, web.web_port, "GET", "/api/state").json()
    assert state["identity"]["resources"] == [f"TCPIP::{host}::{web.port}::SOCKET", f"TCPIP::{host}::INSTR"]
    assert call(host, web.web_port, "GET", "/api/state", host_field=f"localhost:{web.web_port}").status == 200
    assert call(host, web.web_port, "GET", "/api/state", host_field="192.0.2.1").status == 421, \
        "an address this server does not listen on"
