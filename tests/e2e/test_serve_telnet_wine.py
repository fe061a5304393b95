"""wavedesk-send.exe serve --telnet under Wine, on the session's COM1: the
greeting and prompt, an option refused, a line's answer and its frame at
the generator; Ctrl+C ends it with 0 (wine_serve)."""
from harness.scpi_server import connect
from harness.util import wait_until
from test_serve_telnet import DO, GREETING, IAC, PROMPT, TELNET, WONT, read_prompted, telnet_port


def test_the_windows_build_serves_telnet(gen, wine_serve):
    process, port, lines = wine_serve(["--listen", "127.0.0.1:0", "--telnet", "0"],
                                      lambda shown: any(TELNET.match(l) for l in shown))
    with connect("127.0.0.1", telnet_port(lines), timeout=10) as s:
        assert read_prompted(s, timeout=10) == GREETING + b"\r\n" + PROMPT
        s.sendall(bytes([IAC, DO, 3]) + b"OUTP1 ON;*OPC?\r\n")
        assert read_prompted(s, timeout=10) == bytes([IAC, WONT, 3]) + b"1\r\n" + PROMPT
    wait_until(lambda: len(gen.received()) >= 5, 10, "the frame at the generator")
    assert gen.received()[:5].hex(" ").upper() == "03 9C C4 20 00"
