"""wavedesk-send.exe with a Windows user's own text, under Wine in a prefix of
its own, with the English (Windows-1252) and the Russian (Windows-1251) ANSI
code page: a settings file in a Cyrillic folder named by --ini, and the
program itself in one (as in C:\\Users\\Иван\\Загрузки), each path shown as it
is, on a console (read off its screen, whatever the console's own code page)
and in UTF-8 on a pipe; --exec's command and environment carrying Cyrillic
text; lists in each encoding Notepad saves; a double-click, which explains
and waits, against a start from cmd, a script or a pipe, which never do; and
the release zip's texts, and the help of its program, pointing only at
sections and files the zip holds."""
import importlib.machinery
import importlib.util
import json
import os
import re
import shutil
import tempfile
import zipfile
from pathlib import Path

import pytest

from conftest import panel_exe
from harness import win32_helpers
from harness.console import command_line, run_on_console
from harness.inspector import Inspector
from harness.locales import make_locales
from harness.sender import HELP_PAGES, Run, help_command, win32_sender, win32_sender_in
from harness.wine_session import WineSession, windows_path
from test_release_zip import FOLDER, release_zip
from test_sender_native import FRAME_LINE

REPO = Path(__file__).resolve().parents[2]

# name -> (LANG, the ANSI code page Wine derives from it)
CODE_PAGES = {"english": ("en_US.UTF-8", 1252), "russian": ("ru_RU.UTF-8", 1251)}

LAB_SETTINGS = b"GenFreq = 30000000\r\n"   # a clock of its own: its word shows the file was read


def word_of(hz, gen_freq=20_000_000):
    return round(hz / (gen_freq / 10 / 2**32))


class Windows:
    """The prefix of this module, and runs in it under a code page."""

    def __init__(self, root: Path, session: WineSession, locale_dir: Path):
        self.root = root
        self.session = session
        self.locale_dir = locale_dir
        self.inspector = Inspector(session, session.helpers["wavedesk-inspect"], root / "inspector")
        self.checked = {}
        self.numbers = iter(range(10**6))

    def env(self, code_page):
        lang, expected = CODE_PAGES[code_page]
        env = {"LANG": lang, "LOCPATH": str(self.locale_dir)}
        if code_page not in self.checked:
            self.checked[code_page] = self.inspector.locale(env)["acp"]
        assert self.checked[code_page] == expected, f"{lang}: Wine gave code page {self.checked[code_page]}"
        return env

    def scratch(self, name):
        folder = self.root / "work" / f"{next(self.numbers):03d}-{name}"
        folder.mkdir(parents=True)
        return folder

    def run(self, exe, args, *, cwd, code_page, extra_env=None):
        """Runs exe with its output in files: a pipe's bytes, read as UTF-8 (and
        failing where they are not)."""
        out_path = cwd.parent / f"{cwd.name}-{next(self.numbers)}.out"
        env = dict(self.env(code_page), **(extra_env or {}))
        code, _ = self.session.run(exe, args, cwd=cwd, out_path=out_path, extra_env=env)
        out = out_path.read_bytes().decode("utf-8").replace("\r\n", "\n")
        err = Path(str(out_path) + ".err").read_bytes().decode("utf-8").replace("\r\n", "\n")
        return Run(code, out, err)

    def on_console(self, args, *, code_page, own_until=None, cwd=None):
        return run_on_console(self.session, self.session.helpers["wavedesk-console"], args,
                              scratch=cwd or self.scratch("console"), own_until=own_until,
                              extra_env=self.env(code_page))


@pytest.fixture(scope="module")
def windows(request):
    if not win32_sender().is_file():
        pytest.fail(f"{win32_sender()} does not exist: build the win32 preset (scripts/build.sh win32)",
                    pytrace=False)
    root = Path(tempfile.mkdtemp(prefix="wavedesk-e2e-text-", dir=os.environ.get("WAVEDESK_E2E_TMP")))
    locale_dir = make_locales(root / "locales", [lang for lang, _ in CODE_PAGES.values()])
    if locale_dir is None:
        pytest.fail("localedef cannot compile en_US.UTF-8 and ru_RU.UTF-8 (Debian's locales package, "
                    "scripts/install-deps.sh): Wine's code page comes from them", pytrace=False)
    exe = panel_exe()
    helpers = win32_helpers.locate([exe.parent], REPO / "build" / "e2e" / "helpers")
    session = WineSession(root, exe, helpers)
    failed_before = request.session.testsfailed
    try:
        session.start()
        yield Windows(root, session, locale_dir)
    finally:
        session.stop()
        if os.environ.get("WAVEDESK_E2E_KEEP") != "1" and request.session.testsfailed == failed_before:
            shutil.rmtree(root, ignore_errors=True)


def frame_words(out):
    return [int(FRAME_LINE.search(line).group(3)) for line in out.splitlines()]


def screen_lines(run):
    return run.screen.splitlines()


# ---- paths ----------------------------------------------------------------

@pytest.mark.parametrize("code_page", CODE_PAGES)
def test_a_settings_file_in_a_cyrillic_folder_is_read_and_named_as_it_is(windows, code_page):
    work = windows.scratch("ini")
    lab = work / "Лаборатория"
    lab.mkdir()
    (lab / "wavedesk.ini").write_bytes(LAB_SETTINGS)
    exe = win32_sender_in(work / "program")
    ini = windows_path(lab / "wavedesk.ini")
    args = ["--ini", ini, "-v", "--dry-run", "set", "1", "1000"]

    run = windows.run(exe, args, cwd=work, code_page=code_page)
    assert run.code == 0, run.err
    assert frame_words(run.out) == [word_of(1000, 30_000_000)]
    assert run.err == f"wavedesk-send: settings from {ini}\n"
    # On a console, as cmd starts it: the same line, letter for letter.
    shown = windows.on_console(["cmd", "/c", windows_path(exe), *args], code_page=code_page)
    assert shown.code == 0
    assert f"wavedesk-send: settings from {ini}" in screen_lines(shown), shown.screen

    missing = windows_path(lab / "нет.ini")
    run = windows.run(exe, ["--ini", missing, "set", "1", "1000"], cwd=work, code_page=code_page)
    assert (run.code, run.out) == (1, "")
    assert re.fullmatch(rf"wavedesk-send: cannot read the settings file {re.escape(missing)}: \S.*\n", run.err), run.err


@pytest.mark.parametrize("code_page", CODE_PAGES)
def test_a_program_in_a_cyrillic_folder_reads_the_file_beside_it_from_anywhere(windows, code_page):
    work = windows.scratch("beside")
    folder = work / "Иван" / "Загрузки"
    exe = win32_sender_in(folder)
    (folder / "wavedesk.ini").write_bytes(LAB_SETTINGS)
    elsewhere = work / "elsewhere"
    elsewhere.mkdir()
    beside = windows_path(folder / "wavedesk.ini")

    run = windows.run(exe, ["--dry-run", "set", "1", "1000"], cwd=elsewhere, code_page=code_page)
    assert run.code == 0, run.err
    assert frame_words(run.out) == [word_of(1000, 30_000_000)]
    assert run.err == f"wavedesk-send: settings from {beside}\n"
    shown = windows.on_console(["cmd", "/c", windows_path(exe), "--dry-run", "set", "1", "1000"],
                               code_page=code_page, cwd=elsewhere)
    assert f"wavedesk-send: settings from {beside}" in screen_lines(shown), shown.screen

    # Without it there, the panel's defaults, as on the panel's first start.
    (folder / "wavedesk.ini").unlink()
    run = windows.run(exe, ["--dry-run", "set", "1", "1000"], cwd=elsewhere, code_page=code_page)
    assert (run.code, run.err) == (0, "")
    assert frame_words(run.out) == [word_of(1000)]


# ---- --exec ---------------------------------------------------------------

@pytest.mark.parametrize("code_page", CODE_PAGES)
def test_exec_gets_its_cyrillic_command_and_the_environment_as_they_are(windows, code_page):
    work = windows.scratch("exec")
    lab = work / "Лаборатория"
    lab.mkdir()
    recorder = lab / "запись.exe"
    shutil.copyfile(windows.session.helpers["wavedesk-record"], recorder)
    report = lab / "точки.jsonl"
    command = command_line([windows_path(recorder), windows_path(report), "Привет", "два слова"])
    exe = win32_sender_in(work / "program")
    run = windows.run(exe, ["--port", "COM1", "sweep", "1", "1000", "1001", "1", "--dwell", "20", "--exec", command],
                      cwd=work, code_page=code_page, extra_env={"WAVEDESK_TEST_TEXT": "Лаборатория Ивана"})
    assert run.code == 0, run.err
    records = [json.loads(line) for line in report.read_text(encoding="utf-8").splitlines()]
    assert [r["args"] for r in records] == [["Привет", "два слова"]] * 2
    for n, (record, hz) in enumerate(zip(records, (1000, 1001))):
        env = record["env"]
        assert env["WAVEDESK_TEST_TEXT"] == "Лаборатория Ивана", env   # inherited, as it stands
        assert (env["WAVEDESK_N"], env["WAVEDESK_CH"], env["WAVEDESK_REQ_HZ"]) == (str(n), "1", str(hz)), env
        assert env["WAVEDESK_WORD"] == str(word_of(hz)), env


# ---- lists ----------------------------------------------------------------

LIST_TEXT = "1000\r\n1.5 kHz\r\n\r\n2k\r\n"
LISTS = {
    "utf-8": LIST_TEXT.encode("utf-8"),
    "utf-8 with its mark": LIST_TEXT.encode("utf-8-sig"),
    "unicode": b"\xff\xfe" + LIST_TEXT.encode("utf-16-le"),            # Notepad's "Unicode"
    "unicode big endian": b"\xfe\xff" + LIST_TEXT.encode("utf-16-be"),
}


def test_a_list_is_read_in_each_encoding_notepad_saves(windows):
    work = windows.scratch("lists")
    exe = win32_sender_in(work / "program")
    for name, data in LISTS.items():
        path = work / f"частоты {name}.txt"
        path.write_bytes(data)
        run = windows.run(exe, ["--dry-run", "list", "2", windows_path(path), "--dwell", "20"], cwd=work,
                          code_page="english")
        assert run.code == 0, (name, run.err)
        assert frame_words(run.out) == [word_of(1000), word_of(1500), word_of(2000)], name
    # A line it cannot read is shown as the file has it.
    path = work / "частоты.txt"
    path.write_bytes(b"\xff\xfe" + "1000\r\nтысяча\r\n".encode("utf-16-le"))
    run = windows.run(exe, ["--dry-run", "list", "2", windows_path(path), "--dwell", "20"], cwd=work,
                      code_page="english")
    assert (run.code, run.out) == (2, "")
    assert f"line 2 of {windows_path(path)}: 'тысяча' is not understood" in run.err, run.err


# ---- a double-click -------------------------------------------------------

PRESS_ENTER = "Press Enter to close this window."


def test_a_double_click_says_what_it_is_and_waits_for_enter(windows):
    work = windows.scratch("double-click")
    folder = work / "Иван" / "Загрузки" / FOLDER
    exe = win32_sender_in(folder)
    run = windows.on_console([windows_path(exe)], code_page="russian", own_until=PRESS_ENTER)
    assert run.waited_for_enter, run.screen
    assert run.code == 0
    lines = screen_lines(run)
    assert [line for line in lines if line][-1] == PRESS_ENTER
    assert f'    cd /d "{windows_path(folder)}"' in lines, run.screen
    for part in ("command-line program", "cmd", "PowerShell", "    wavedesk-send --port COM3 set 1 1500",
                 "    .\\wavedesk-send --port COM3 serve --vxi11", "README.txt"):
        assert part in run.screen, part
    assert max(len(line) for line in lines if "cd /d" not in line) <= 80


def test_started_from_cmd_a_script_or_a_pipe_it_neither_explains_nor_waits(windows):
    work = windows.scratch("no-double-click")
    exe = win32_sender_in(work / "program")
    # From cmd: the console is cmd's too.
    shown = windows.on_console(["cmd", "/c", windows_path(exe)], code_page="russian")
    assert shown.code == 2
    assert "wavedesk-send: give a command" in shown.screen and PRESS_ENTER not in shown.screen, shown.screen
    # On a console of its own, with a command (a shortcut, a scheduled task): it runs it and ends.
    own = windows.on_console([windows_path(exe), "--dry-run", "set", "1", "1000"], code_page="russian",
                             own_until=PRESS_ENTER)
    assert (own.code, own.waited_for_enter) == (0, False)
    assert PRESS_ENTER not in own.screen
    # With its output in files, and no console at all.
    run = windows.run(exe, [], cwd=work, code_page="russian")
    assert run.code == 2 and "give a command" in run.err and PRESS_ENTER not in run.out


# ---- the zip's cross-references ---------------------------------------------

def release_texts_check():
    """scripts/check-release-texts as a module, for its check of references."""
    path = REPO / "scripts" / "check-release-texts"
    loader = importlib.machinery.SourceFileLoader("check_release_texts", str(path))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def test_the_zips_texts_and_its_programs_help_name_only_what_the_zip_holds(windows):
    check = release_texts_check()
    path = release_zip()
    assert check.zip_faults(path) == []
    work = windows.scratch("zip")
    with zipfile.ZipFile(path) as archive:
        archive.extractall(work / "Загрузки")
        texts = check.zip_texts(archive)
    folder = work / "Загрузки" / FOLDER
    exe = folder / "wavedesk-send.exe"
    files = {p.name for p in folder.iterdir()}
    helps = {" ".join(args): windows.run(exe, args, cwd=folder, code_page="english")
             for args in (help_command(page, "wavedesk-send.exe")[1:] for page in HELP_PAGES)}
    for name, run in helps.items():
        assert run.code == 0, run.err
        assert check.reference_faults(f"wavedesk-send.exe {name}", run.out, files, texts) == []
    # The note on a console of its own points there too.
    note = windows.on_console([windows_path(exe)], code_page="english", own_until="Press Enter")
    assert check.reference_faults("the double-click's note", note.screen, files, texts) == []
    assert "README.txt" in note.screen
