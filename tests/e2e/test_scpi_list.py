"""The list of the network instrument's commands and errors that users read
(docs/scpi-commands.txt, SCPI.txt in the release zip) against the program:
the commands as the running server lists them itself (SYSTem:HELP:HEADers?,
read with pyvisa as a measurement script reads a block), the errors as the
SCPI core's table names them, each code with its text; and every error text
the list gives is the one the server answers for a line that causes it."""
import re

import pytest

from harness.sender import REPO, native_sender
from harness.scpi_server import Server, ask, connect
from test_sender_native import gen, line, programs, work  # noqa: F401 (fixtures)

pyvisa = pytest.importorskip("pyvisa", reason="python3-pyvisa is not installed (scripts/install-deps.sh)")

LIST = REPO / "docs" / "scpi-commands.txt"


def section(title):
    """The lines of one section of the list, from its underlined title to the next."""
    text = LIST.read_text(encoding="utf-8")
    body = text.split(f"\n{title}\n{'-' * len(title)}\n", 1)[1]
    return re.split(r"\n[^\n]+\n-+\n", body, maxsplit=1)[0].splitlines()


def listed_headers():
    """Each header of the list: the lines that start at the margin with a
    header's first character."""
    return [l for l in section("Commands") if l[:1] in ("*", ":", "[")]


def listed_errors():
    return {int(m.group(1)): m.group(2) for l in section("Errors") if (m := re.match(r'(-\d+),"([^"]+)"$', l))}


def engine_errors():
    """The SCPI core's errors, read from its sources wherever under tools/
    they live: each named code with the text its table gives it."""
    codes, texts = {}, {}
    for path in (REPO / "tools").rglob("*"):
        if path.suffix not in (".h", ".cpp"):
            continue
        source = path.read_text(errors="replace")
        codes.update({name: int(code) for name, code in re.findall(r"\b(kScpi\w+) = (-\d+),", source)})
        texts.update(dict(re.findall(r'case (kScpi\w+): return "([^"]+)";', source)))
    return {codes[name]: texts[name] for name in codes if codes[name] != 0}


@pytest.fixture
def server(work, line, gen, tmp_path):
    started = Server([str(native_sender()), "--port", str(line.app)], "127.0.0.1", tmp_path / "serve", cwd=work)
    yield started.start()
    assert started.stop() == 0, started.errors()


def test_the_list_names_every_header_the_server_serves_and_no_other(server):
    instrument = pyvisa.ResourceManager("@py").open_resource(
        f"TCPIP::127.0.0.1::{server.port}::SOCKET", read_termination="\n", write_termination="\n", timeout=5000)
    try:
        block = instrument.query_binary_values("SYST:HELP:HEAD?", datatype="B", container=bytes)
        assert instrument.query("SYST:ERR?") == '0,"No error"'
    finally:
        instrument.close()
    served = block.decode("ascii").splitlines()
    assert served and len(served) == len(set(served))
    assert listed_headers() == served


def test_the_list_gives_every_error_of_the_core_with_its_text():
    engine = engine_errors()
    assert -113 in engine and engine[-113] == "Undefined header", "the core's error table was not found"
    assert listed_errors() == engine


# a line that causes the error, and the error's code
CAUSES = [("FREQ 1\x01", -101), ("FREQ=5", -102), ("FREQ,1", -103), ("FREQ 1,2", -108), ("FREQ", -109),
          ("FROB", -113), ("OUTP3 ON", -114), ("FREQ 1.2.3", -121), ("FREQ 5 V", -131), ("FREQ LOUD", -141),
          ("FREQ 3e6", -222), ("FUNC NOISE", -224), ("VOLT 1", -241), ("x" * 70000, -363)]


def test_each_error_text_of_the_list_is_the_servers_answer(server):
    errors = listed_errors()
    with connect("127.0.0.1", server.port) as sock:
        for cause, code in CAUSES:
            sock.sendall(cause.encode("latin-1") + b"\n")
            assert ask(sock, "SYST:ERR?") == f'{code},"{errors[code]}"', cause
        for _ in range(17):
            sock.sendall(b"FROB\n")
        answers = [ask(sock, "SYST:ERR?") for _ in range(17)]
    assert answers[15] == f'-350,"{errors[-350]}"' and answers[16] == '0,"No error"', answers
