"""What the README, the documents it links and the zip's README.txt claim
that a program can check, against the build: the example command lines run
as written (the sender's, on a virtual generator's pty where they name
/tmp/gen-line) and print what is shown, every option a documented command
line gives is one its program's --help names, the zip's size is the size
said, and the two commands are there as said."""
import os
import re
import subprocess
from pathlib import Path

import pytest

from harness.panel_texts import DEFAULT_SETTINGS
from harness.virtual_generator import VirtualGenerator, vgen_exe
from harness.scpi_server import Server
from test_release_zip import release_zip

REPO = Path(__file__).resolve().parents[2]
HOST = REPO / "build" / "host"
DOCUMENTS = [REPO / "README.md", *sorted((REPO / "docs").glob("*.md"))]
LINE = "/tmp/gen-line"   # the documents' pty link; the tests make one of their own
# Examples that need more than the sender and a generator: a server, a
# measuring script of the reader's own, a file the reader wrote.
NOT_RUN = ("serve", "--exec", "cat ")


def examples():
    """(document, command, the lines shown after it) for each `$ ` line of
    an indented block."""
    found = []
    for path in DOCUMENTS:
        for block in re.findall(r"(?:^    .*\n?)+", path.read_text(encoding="utf-8"), re.M):
            lines = []
            for l in block.splitlines():   # a command continued with a backslash is one line
                if lines and lines[-1].endswith("\\"):
                    lines[-1] = lines[-1][:-1] + l[4:].lstrip()
                else:
                    lines.append(l[4:])
            starts = [i for i, l in enumerate(lines) if l.startswith("$ ")]
            for k, i in enumerate(starts):
                end = starts[k + 1] if k + 1 < len(starts) else len(lines)
                found.append((path.name, lines[i][2:], lines[i + 1:end]))
    return found


RUNNABLE = [(doc, command, shown) for doc, command, shown in examples()
            if "wavedesk-send" in command and not any(word in command for word in NOT_RUN)]


def normalized(lines):
    """A frame's time after the start differs from run to run."""
    return sorted(re.sub(r"\bt=\d+\.\d+ ms", "t=* ms", l) for l in lines)


@pytest.mark.parametrize("doc, command, shown", RUNNABLE, ids=[f"{d}:{c[:40]}" for d, c, _ in RUNNABLE])
def test_an_example_command_prints_what_the_document_shows(tmp_path, doc, command, shown):
    for program in ("wavedesk-send", "wavedesk-vgen"):
        if not (HOST / program).is_file():
            pytest.fail(f"{HOST / program} does not exist: build the host preset", pytrace=False)
    (tmp_path / "wavedesk.ini").write_bytes(DEFAULT_SETTINGS)   # the panel's first-start file
    link = tmp_path / "gen-line"
    generator = None
    if LINE in command:
        generator = VirtualGenerator(vgen_exe(), link, tmp_path / "wavedesk.ini", tmp_path / "vgen.out",
                                     tmp_path / "vgen.log").start()
    try:
        text = command.replace("build/host/", "").replace(LINE, str(link))
        done = subprocess.run(["bash", "-c", text], cwd=tmp_path, capture_output=True, text=True, timeout=60,
                              env={**os.environ, "PATH": f"{HOST}:{os.environ['PATH']}"})
    finally:
        if generator is not None:
            generator.stop()
    # An example may leave out what goes to stderr.
    out = done.stdout.replace(str(link), LINE).splitlines()
    err = done.stderr.replace(str(link), LINE).splitlines()
    assert normalized(shown) in (normalized(out), normalized(out + err)), f"{doc}: {command}\n{done.stderr}"


CURL = [(doc, command, shown) for doc, command, shown in examples() if command.startswith("curl ")]
PAGE = "http://127.0.0.1:8080"   # the documents' server; the test's listens on a free port


def test_the_web_apis_curl_examples_print_what_the_document_shows(tmp_path):
    """In the order shown, against serve on a virtual generator: each
    answers as the document says."""
    assert CURL, "the README shows the web page's API with curl"
    (tmp_path / "wavedesk.ini").write_bytes(DEFAULT_SETTINGS)
    link = tmp_path / "gen-line"
    generator = VirtualGenerator(vgen_exe(), link, tmp_path / "wavedesk.ini", tmp_path / "vgen.out",
                                 tmp_path / "vgen.log").start()
    server = Server([str(HOST / "wavedesk-send"), "--port", str(link)], "127.0.0.1", tmp_path / "serve",
                    cwd=tmp_path, http=True).start()
    try:
        for doc, command, shown in CURL:
            done = subprocess.run(["bash", "-c", command.replace(PAGE, server.origin)], capture_output=True,
                                  text=True, timeout=30)
            assert done.stdout.splitlines() == shown, f"{doc}: {command}\n{done.stderr}"
    finally:
        server.stop()
        generator.stop()


def documented_command_lines(program):
    """The options of each command line the documents give for the program."""
    options = set()
    for path in DOCUMENTS:
        for line in path.read_text(encoding="utf-8").splitlines():
            code = line.strip().removeprefix("$ ")
            words = code.split()
            if words and Path(words[0]).name == program:
                options |= set(re.findall(r"(?<=\s)--[a-z][a-z0-9-]*", code))
    return options


HELP = {"wavedesk-send": [str(HOST / "wavedesk-send"), "--help"],
        "wavedesk-vgen": [str(HOST / "wavedesk-vgen"), "--help"],
        "run-panel": [str(REPO / "scripts" / "run-panel"), "--help"]}


@pytest.mark.parametrize("program", HELP)
def test_every_option_of_a_documented_command_line_is_in_the_programs_help(program):
    usage = subprocess.run(HELP[program], capture_output=True, text=True, timeout=30, check=True).stdout
    options = documented_command_lines(program)
    assert options, f"no command line of {program} found in the documents"
    missing = sorted(o for o in options if not re.search(rf"(?<![\w-]){re.escape(o)}(?![\w-])", usage))
    assert missing == [], f"{program} --help does not name {missing}"


def test_the_zip_is_the_size_the_readme_says():
    said = re.search(r"The zip \(about (\d+) KB\)", (REPO / "README.md").read_text()).group(1)
    size = release_zip().stat().st_size
    assert abs(size / 1000 - int(said)) <= 0.1 * int(said), f"the zip has {size} bytes, the README says {said} KB"


def test_the_two_commands_are_there_and_ci_runs_the_test_command():
    readme = (REPO / "README.md").read_text()
    for command in ("scripts/run-panel", "scripts/run-tests"):
        assert f"    {command} " in readme
        assert os.access(REPO / command, os.X_OK), command
    assert "exec scripts/run-tests" in (REPO / ".ci" / "run").read_text()
