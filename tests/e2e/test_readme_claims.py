"""What the README, the documents it links and the zip's README.txt claim
that a program can check, against the build: the tools installed as the
README says (cmake --install into a home of the test's own, PATH as the
README sets it) and the example command lines run as written with the bare
names (the sender's on a virtual generator's pty where they name
/tmp/gen-line, with the virtual scope where they name 127.0.0.1:5555, with
serve where they name its portmapper) printing what is shown; the pyvisa
example run with Debian's pyvisa-py against the real server; the Debian
package clean to lintian, unpacked with dpkg -x and its programs, manual
pages and completion run from there; the troubleshooting page's answers of
the server; every option a documented command line gives is one its
program's help names; the sizes said; the README's prose wrapped."""
import os
import re
import shutil
import subprocess
import time
from pathlib import Path

import pytest

from harness.loopback import free_portmapper_port, random_loopback
from harness.panel_texts import DEFAULT_SETTINGS, VERSION
from harness.scpi_server import TEST_SERIAL, Server
from harness.sender import HELP_PAGES, help_command
from harness.util import wait_until
from harness.virtual_generator import VirtualGenerator
from test_release_zip import release_zip

REPO = Path(__file__).resolve().parents[2]
HOST = REPO / "build" / "host"
README = REPO / "README.md"
DOCUMENTS = [README, *sorted((REPO / "docs").glob("*.md"))]
LINE = "/tmp/gen-line"       # the documents' pty link; the tests make one of their own
FRAMES = "/tmp/gen-frames"   # and the generator's --out file
SCOPE = "127.0.0.1:5555"     # the virtual scope's default address
BODE_PORTMAPPER = "--portmapper-port 11111"
# Examples that need more than the tools and a generator: a server of their
# own, a measuring script of the reader's own, a file the reader wrote.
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
            if re.search(r"\bwavedesk-send\b|scripts/virtual-", command) and not any(w in command for w in NOT_RUN)]


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    """The tools installed as the README's "Installing the tools" says, from
    the clone, into a home of the test's own: the PATH its lines set up."""
    home = tmp_path_factory.mktemp("home")
    readme = README.read_text(encoding="utf-8")
    block = re.search(r"((?:^ +\S.*\n)*^ +cmake --install build/host --prefix ~/\.local\n(?:^ +\S.*\n)*)", readme, re.M)
    assert block, "the README no longer installs with cmake --install build/host --prefix ~/.local"
    lines = [l.strip() for l in block.group(1).splitlines()]
    done = subprocess.run(["bash", "-c", "set -e\nexec 3>&1 1>&2\n" + "\n".join(lines) + '\nprintf %s "$PATH" >&3'], cwd=REPO,
                          env={**os.environ, "HOME": str(home)}, capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    path = done.stdout
    for program in ("wavedesk-send", "wavedesk-vgen"):
        assert shutil.which(program, path=path) == str(home / ".local" / "bin" / program), (program, path)
    return home, path


def numbers_agree(shown, got):
    """Each line the same words, its numbers within a hundredth (the scope
    emulator's noise)."""
    if len(shown) != len(got):
        return False
    number = r"-?\d+(?:\.\d+)?(?:e[-+]?\d+)?"
    for a, b in zip(shown, got):
        if re.sub(number, "#", a) != re.sub(number, "#", b):
            return False
        for x, y in zip(map(float, re.findall(number, a)), map(float, re.findall(number, b))):
            if abs(x - y) > max(0.01 * abs(x), 0.02):
                return False
    return True


def normalized(lines):
    """A frame's time after the start differs from run to run."""
    return sorted(re.sub(r"\bt=\d+\.\d+ ms", "t=* ms", l) for l in lines)


@pytest.mark.parametrize("doc, command, shown", RUNNABLE, ids=[f"{d}:{c[:40]}" for d, c, _ in RUNNABLE])
def test_an_example_command_prints_what_the_document_shows(installed, tmp_path, doc, command, shown):
    home, path = installed
    env = {**os.environ, "PATH": path, "HOME": str(home)}
    # The panel's first-start file without its Port line: an example that
    # names no port is refused, and never reaches this machine's COM1.
    (tmp_path / "wavedesk.ini").write_bytes(b"".join(l for l in DEFAULT_SETTINGS.splitlines(True)
                                                     if not l.startswith(b"Port")))
    link, frames = tmp_path / "gen-line", tmp_path / "gen-frames"
    text = command.replace(LINE, str(link)).replace(FRAMES, str(frames)).replace("scripts/", f"{REPO}/scripts/")
    started = []
    try:
        if LINE in command or FRAMES in command:
            started.append(VirtualGenerator(Path(shutil.which("wavedesk-vgen", path=path)), link,
                                            tmp_path / "wavedesk.ini", frames, tmp_path / "vgen.log").start())
        if SCOPE in command:   # the virtual scope, on a port of the test's own
            scope = subprocess.Popen([str(REPO / "scripts" / "virtual-scope"), "--frames", str(frames),
                                      "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE, text=True)
            started.append(scope)
            at = re.search(r" on (127\.0\.0\.1:\d+) \(raw SCPI socket\)", scope.stdout.readline())
            assert at, "the virtual scope did not say where it listens"
            text = text.replace(SCOPE, at.group(1))
        if BODE_PORTMAPPER in command:   # the server the scope steers, its portmapper on a free port
            host = random_loopback()
            port = free_portmapper_port(host)
            server = Server([shutil.which("wavedesk-send", path=path), "--port", str(link)], host,
                            tmp_path / "serve", vxi11=True, portmapper_port=port, cwd=tmp_path, env=env).start()
            started.append(server)
            text = text.replace(BODE_PORTMAPPER, f"--host {host} --portmapper-port {port}")
        done = subprocess.run(["bash", "-c", text], cwd=tmp_path, capture_output=True, text=True, timeout=60, env=env)
    finally:
        for program in reversed(started):
            (program.stop if hasattr(program, "stop") else program.terminate)()
    # An example may leave out what goes to stderr.
    out = done.stdout.replace(str(link), LINE).splitlines()
    err = done.stderr.replace(str(link), LINE).splitlines()
    if SCOPE in command:
        assert done.returncode == 0 and numbers_agree(shown, out), f"{doc}: {command}\n{done.stdout}{done.stderr}"
    else:
        assert normalized(shown) in (normalized(out), normalized(out + err)), f"{doc}: {command}\n{done.stderr}"


CURL = [(doc, command, shown) for doc, command, shown in examples() if command.startswith("curl ")]
PAGE = "http://127.0.0.1:8080"   # the documents' server; the test's listens on a free port


def test_the_web_apis_curl_examples_print_what_the_document_shows(tmp_path):
    """In the order shown, against serve on a virtual generator: each
    answers as the document says."""
    assert CURL, "the README shows the web page's API with curl"
    (tmp_path / "wavedesk.ini").write_bytes(DEFAULT_SETTINGS)
    link = tmp_path / "gen-line"
    generator = VirtualGenerator(HOST / "wavedesk-vgen", link, tmp_path / "wavedesk.ini", tmp_path / "vgen.out",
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


HELP = {"wavedesk-send": [help_command(page, HOST / "wavedesk-send") for page in HELP_PAGES],
        "wavedesk-vgen": [[str(HOST / "wavedesk-vgen"), "--help"]],
        "run-panel": [[str(REPO / "scripts" / "run-panel"), "--help"]]}


def help_text(program):
    """Every page of the program's help."""
    return "".join(subprocess.run(command, capture_output=True, text=True, timeout=30, check=True).stdout
                   for command in HELP[program])


@pytest.mark.parametrize("program", HELP)
def test_every_option_of_a_documented_command_line_is_in_the_programs_help(program):
    usage = help_text(program)
    options = documented_command_lines(program)
    assert options, f"no command line of {program} found in the documents"
    missing = sorted(o for o in options if not re.search(rf"(?<![\w-]){re.escape(o)}(?![\w-])", usage))
    assert missing == [], f"{program} --help does not name {missing}"


def release_deb():
    packages = sorted((REPO / "build" / "release" / "package").glob(f"wavedesk_{VERSION}_*.deb"))
    if not packages:
        pytest.fail("no Debian package in build/release/package: make it with scripts/make-release", pytrace=False)
    return packages[0]


@pytest.mark.parametrize("said, package", [(r"The zip \(about (\d+) KB\)", release_zip),
                                           (r"\.deb` \(about (\d+)\s+KB\)", release_deb)], ids=["zip", "deb"])
def test_each_package_is_the_size_the_documents_say(said, package):
    said = re.search(said, (REPO / "docs" / "release.md").read_text()).group(1)
    size = package().stat().st_size
    assert abs(size / 1000 - int(said)) <= 0.1 * int(said), f"{package().name} has {size} bytes, the text says {said} KB"


def test_the_two_commands_are_there_and_ci_runs_the_test_command():
    readme = (REPO / "README.md").read_text()
    for command in ("scripts/run-panel", "scripts/run-tests"):
        assert f"    {command} " in readme
        assert os.access(REPO / command, os.X_OK), command
    assert "exec scripts/run-tests" in (REPO / ".ci" / "run").read_text()


# ---- the Debian package and the installed tree ----------------------------------------------

PACKAGE_FILES = ["usr/bin/wavedesk-send", "usr/bin/wavedesk-vgen", "usr/share/man/man1/wavedesk-send.1.gz",
                 "usr/share/man/man1/wavedesk-vgen.1.gz", "usr/share/bash-completion/completions/wavedesk-send",
                 "usr/share/doc/wavedesk/README.md", "usr/share/doc/wavedesk/copyright",
                 "usr/share/doc/wavedesk/changelog.gz", "usr/share/doc/wavedesk/docs/troubleshooting.md"]


def test_lintian_finds_no_fault_in_the_package():
    done = subprocess.run(["lintian", "--fail-on", "error,warning", str(release_deb())], capture_output=True,
                          text=True, timeout=300)
    tags = [l for l in done.stdout.splitlines() if re.match(r"[EW]: ", l)]
    assert (done.returncode, tags) == (0, []), done.stdout + done.stderr


def test_the_unpacked_package_runs_and_documents_itself(tmp_path):
    subprocess.run(["dpkg", "-x", str(release_deb()), str(tmp_path)], check=True, timeout=60)
    missing = [f for f in PACKAGE_FILES if not (tmp_path / f).is_file()]
    assert missing == []
    bin_dir = tmp_path / "usr" / "bin"
    for program in ("wavedesk-send", "wavedesk-vgen"):
        done = subprocess.run([str(bin_dir / program), "--version"], capture_output=True, text=True, timeout=30)
        assert (done.returncode, done.stdout) == (0, f"{program} {VERSION}\n")
    # A frame from the packaged sender, as from the built one.
    done = subprocess.run([str(bin_dir / "wavedesk-send"), "--dry-run", "set", "1", "1000"], cwd=tmp_path,
                          capture_output=True, text=True, timeout=30)
    assert done.stdout.startswith("ch=1 req=1000 Hz word=2147484 bytes=03 9C C4 20 00 "), done.stderr
    # The manual pages hold every help page, and man reads them without a warning.
    for program, pages in (("wavedesk-send", HELP_PAGES), ("wavedesk-vgen", [""])):
        page = tmp_path / "usr" / "share" / "man" / "man1" / f"{program}.1.gz"
        shown = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", str(page)], capture_output=True, text=True,
                               timeout=60, env={**os.environ, "MANWIDTH": "100", "MAN_KEEP_FORMATTING": ""})
        assert shown.returncode == 0 and shown.stderr == "", shown.stderr
        text = re.sub(r".\x08", "", shown.stdout)
        for command in pages[1:]:
            assert f"wavedesk-send {command}" in text, command
        assert "--help" in text.replace("\u2010", "-")


def complete(completion, line):
    """What bash offers at the end of `line`, with the completion loaded as
    bash-completion loads it."""
    script = (f"source /usr/share/bash-completion/bash_completion; source {completion}\n"
              f"COMP_LINE={line!r}; COMP_POINT=${{#COMP_LINE}}; read -ra COMP_WORDS <<< \"$COMP_LINE\"\n"
              '[[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")\n'
              "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); _wavedesk_send; printf '%s\\n' \"${COMPREPLY[@]}\"")
    done = subprocess.run(["bash", "-c", script], capture_output=True, text=True, timeout=30)
    assert done.returncode == 0, done.stderr
    return sorted(set(done.stdout.split()))


def test_the_completion_offers_the_commands_and_each_commands_options(installed):
    home, _ = installed
    completion = home / ".local" / "share" / "bash-completion" / "completions" / "wavedesk-send"
    assert completion.is_file()
    assert complete(completion, "wavedesk-send ") == sorted(p for p in HELP_PAGES if p)
    assert complete(completion, "wavedesk-send --po") == ["--port"]
    assert complete(completion, "wavedesk-send sweep 1 1k 2k 100 --d") == ["--dry-run", "--dwell"]
    assert complete(completion, "wavedesk-send --port /dev/null serve --v") == ["--verbose", "--version", "--vxi11"]
    assert complete(completion, "wavedesk-send response --family") == ["--family", "--family-file"]
    assert "--listen" not in complete(completion, "wavedesk-send set --")
    # Every option a command's page names is offered with it, and every one
    # the short page lists with any.
    for page in HELP_PAGES:
        usage = subprocess.run(help_command(page, HOST / "wavedesk-send"), capture_output=True, text=True,
                               timeout=30).stdout
        named = re.findall(r"--[a-z][a-z0-9-]*", usage if page else "".join(re.findall(r"^  --\S+", usage, re.M)))
        offered = complete(completion, f"wavedesk-send {page} --".replace("  ", " "))
        assert sorted(set(named) - set(offered)) == [], page


def test_the_installed_tree_holds_what_the_package_holds(installed):
    home, _ = installed
    local = home / ".local"
    missing = [f for f in PACKAGE_FILES if not (local / f.removeprefix("usr/")).is_file()]
    assert missing == []


# ---- what the README and the troubleshooting page say of the programs -------------------------

def test_the_generator_prints_what_the_readme_says_of_a_sweep(installed, tmp_path):
    """Without -v: where it listens, then for the sender's sweep the speed it
    set, the frames and the speed put back, in that order."""
    _, path = installed
    readme = README.read_text()
    sweep = re.search(r"^    (wavedesk-send --port /tmp/gen-line sweep .*)$", readme, re.M).group(1)
    shown = re.search(r"after the last:\n\n((?:    .*\n)+)", readme).group(1).split()
    link = tmp_path / "gen-line"
    gen = subprocess.Popen([shutil.which("wavedesk-vgen", path=path), "--pty", str(link), "--timeout", "30"],
                           cwd=tmp_path, stdout=subprocess.PIPE, text=True)
    try:
        assert gen.stdout.readline().startswith(f"listening on {link} (/dev/pts/")
        sent = subprocess.run(["bash", "-c", sweep.replace(LINE, str(link))], capture_output=True, text=True,
                              timeout=30, env={**os.environ, "PATH": path})
        assert sent.returncode == 0, sent.stderr
        time.sleep(0.5)
    finally:
        gen.terminate()
        rest = gen.communicate(timeout=10)[0]
    assert rest.split("end frames=")[0].split() == shown


def test_the_pyvisa_example_runs_against_the_server_as_written(tmp_path):
    """The README's Python, run with Debian's pyvisa-py against the real
    server: each print gives what its comment says, and the answer after the
    block of commands is the one asked for."""
    pytest.importorskip("pyvisa_py", reason="python3-pyvisa-py is not installed (scripts/install-deps.sh)")
    code = re.search(r"```python\n(.*?)```", README.read_text(encoding="utf-8"), re.S).group(1)
    expected = [re.sub(r"<version>", VERSION, c.split(", ")[0]).replace("<serial>", TEST_SERIAL) for c in
                re.findall(r"^print\(.*?#\s*(.*)$", code, re.M)]
    link = tmp_path / "gen-line"
    gen = VirtualGenerator(HOST / "wavedesk-vgen", link, tmp_path / "none.ini", tmp_path / "vgen.out",
                           tmp_path / "vgen.log").start()
    server = Server([str(HOST / "wavedesk-send"), "--port", str(link)], "127.0.0.1", tmp_path / "serve").start()
    try:
        script = code.replace("::5025::", f"::{server.port}::")
        done = subprocess.run(["/usr/bin/python3", "-c", script], capture_output=True, text=True, timeout=60)
    finally:
        server.stop()
        gen.stop()
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == expected


# (what is sent, what comes back: None for nothing within the wait)
TROUBLESHOOTING = [
    ("SOUR1:FRE 1000;*OPC?", None), ("SYST:ERR?", '-113,"Undefined header"'),
    ("SOUR1:FREQ 5M;*OPC?", None), ("SYST:ERR?", '-131,"Invalid suffix"'),
    ("SOUR1:FREQ abc;*OPC?", None), ("SYST:ERR?", '-141,"Invalid character data"'),
    ("SOUR1:FREQ 5MHZ;*OPC?", "1"), ("SYST:ERR?", '-222,"Data out of range"'), ("SYST:ERR?", '0,"No error"'),
    ("SOUR1:FREQ 1MHZ;*OPC?", "1"), ("SOUR1:FREQ?", "1000000"),
    ("SOUR1:FREQ 1;*OPC?", "1"), ("SOUR1:FREQ 1mhz;*OPC?", "1"), ("SOUR1:FREQ?", "1000000"),
]


def test_the_troubleshooting_page_says_what_the_server_answers(tmp_path):
    import socket
    page = (REPO / "docs" / "troubleshooting.md").read_text()
    flat = " ".join(page.split())
    for sent, answer in TROUBLESHOOTING:
        code = re.match(r"(-\d+),", answer or "")
        assert (";" not in sent or sent.split(";")[0] in flat) and (code is None or code.group(1) in flat), sent
    link = tmp_path / "gen-line"
    gen = VirtualGenerator(HOST / "wavedesk-vgen", link, tmp_path / "none.ini", tmp_path / "vgen.out",
                           tmp_path / "vgen.log").start()
    server = Server([str(HOST / "wavedesk-send"), "--port", str(link)], "127.0.0.1", tmp_path / "serve").start()
    got = []
    try:
        with socket.create_connection(("127.0.0.1", server.port), timeout=5) as s:
            pending = b""
            for sent, _ in TROUBLESHOOTING:
                s.sendall(sent.encode() + b"\n")
                # A loaded machine answers well within the wait; none comes after a command error.
                deadline = time.monotonic() + 0.5
                while b"\n" not in pending and time.monotonic() < deadline:
                    s.settimeout(max(deadline - time.monotonic(), 0.01))
                    try:
                        pending += s.recv(4096)
                    except socket.timeout:
                        break
                answer, _, pending = pending.partition(b"\n") if b"\n" in pending else (b"", b"", pending)
                got.append(answer.decode().strip() or None)
    finally:
        server.stop()
        gen.stop()
    assert got == [answer for _, answer in TROUBLESHOOTING]
    refused = subprocess.run([str(HOST / "wavedesk-send"), "--dry-run", "set", "1", "1mHz"], capture_output=True,
                             text=True, timeout=30)
    assert refused.returncode == 2 and "'mHz' could be millihertz or megahertz" in refused.stderr
    assert "'mHz' could be millihertz or megahertz" in flat


def test_the_readmes_prose_keeps_to_80_columns():
    """Code, tables and pictures aside, no line is wider than 80 columns
    (a sentence run on past the margin, as a rewrap left one)."""
    wide, in_code = [], False
    for number, line in enumerate(README.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("```"):
            in_code = not in_code
        elif not in_code and not line.startswith(("    ", "|", "![")) and len(line) > 80:
            wide.append((number, line))
    assert wide == []


def test_the_documents_the_help_points_to_are_there():
    text = "".join(subprocess.run(help_command(page, HOST / "wavedesk-send"), capture_output=True, text=True,
                                  timeout=30).stdout for page in HELP_PAGES)
    named = set(re.findall(r"docs/[\w.-]+\w", text))
    assert "docs/response.md" in named and re.search(r"--family-file FILE[^\n]*\n[^\n]*docs/response\.md", text)
    assert [d for d in sorted(named) if not (REPO / d).is_file()] == []

