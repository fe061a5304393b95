"""wavedesk-send.exe serve --telnet under Wine, on the session's COM1: the
greeting and prompt, an option refused, a line's answer and its frame at
the generator, Ctrl+C ending it with 0."""
import signal

from harness.scpi_server import connect
from harness.sender import win32_sender_in
from harness.util import wait_until
from test_serve_telnet import DO, GREETING, IAC, PROMPT, TELNET, WONT, read_prompted, telnet_port


def test_the_windows_build_serves_telnet(panel, gen):
    program = win32_sender_in(panel.scratch / "program")
    log = panel.scratch / "serve-telnet.log"
    process = panel.session.spawn(program, ["serve", "--listen", "127.0.0.1:0", "--telnet", "0"], cwd=panel.workdir,
                                  log_path=log)

    def lines():
        return log.read_text(errors="replace").replace("\r\n", "\n").splitlines() if log.exists() else []
    try:
        wait_until(lambda: process.poll() is not None or any(TELNET.match(l) for l in lines()), 30,
                   "wavedesk-send.exe to listen on its telnet port")
        assert process.poll() is None, lines()
        with connect("127.0.0.1", telnet_port(lines), timeout=10) as s:
            assert read_prompted(s, timeout=10) == GREETING + b"\r\n" + PROMPT
            s.sendall(bytes([IAC, DO, 3]) + b"OUTP1 ON;*OPC?\r\n")
            assert read_prompted(s, timeout=10) == bytes([IAC, WONT, 3]) + b"1\r\n" + PROMPT
        wait_until(lambda: len(gen.received()) >= 5, 10, "the frame at the generator")
        assert gen.received()[:5].hex(" ").upper() == "03 9C C4 20 00"
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGINT)   # Wine turns it into the console's Ctrl+C
        assert process.wait(15) == 0
