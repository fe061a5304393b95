"""The release zip as a Windows user gets it (scripts/make-release makes it;
WAVEDESK_RELEASE_ZIP names another): one folder of its own with the programs
at its top, the user guide as README.txt, the network instrument's commands
and errors as SCPI.txt and the license as LICENSE.txt, as
Windows text that Notepad shows (scripts/check-release-texts), entries in
name order, a .sha256 beside it that matches, the version and license in the
program's version resource; unpacked, the panel starts from that folder,
closes by its title bar's button and leaves wavedesk.ini there."""
import hashlib
import os
import re
import subprocess
import zipfile
from pathlib import Path

import pytest

from harness.panel_texts import (CANNOT_CREATE_SETTINGS, CAPTION_OFF, CAPTION_ON, DEFAULT_SETTINGS, MAIN_TITLE,
                                 NO_ACCESS_TO, SETTINGS_FILE, VERSION, WAVEFORM_NAMES)
from harness.sender import HELP_PAGES, help_command, native_sender, run_native
from harness.util import HarnessError
from test_program_file import SHIPPED_PROGRAMS

REPO = Path(__file__).resolve().parents[2]
FOLDER = f"wavedesk-{VERSION}-win32"
UTF8_BOM = b"\xef\xbb\xbf"
CHECK_TEXTS = REPO / "scripts" / "check-release-texts"


def release_zip():
    path = Path(os.environ.get("WAVEDESK_RELEASE_ZIP") or REPO / "build" / "release" / "package" / f"{FOLDER}.zip")
    if not path.is_file():
        raise HarnessError(f"{path} does not exist: make it with scripts/make-release or point "
                           f"WAVEDESK_RELEASE_ZIP at it")
    return path


def windows_text(data: bytes):
    """Every line ends in CR LF."""
    return data.count(b"\n") == data.count(b"\r\n") > 0 and data.count(b"\r") == data.count(b"\r\n")


def version_resource(exe: Path):
    """The program's version resource as resource-script text."""
    done = subprocess.run(["i686-w64-mingw32-windres", "--input-format=coff", "-O", "rc", str(exe)],
                          capture_output=True, timeout=30)
    if done.returncode != 0:
        raise HarnessError(f"windres could not read {exe}: {done.stderr.decode(errors='replace')}")
    return done.stdout.decode("utf-8", errors="replace")


def check_texts(path):
    done = subprocess.run([str(CHECK_TEXTS), str(path)], capture_output=True, text=True, timeout=30)
    return done.returncode, done.stderr


def test_zip_holds_one_folder_with_the_programs_the_guide_and_the_license():
    path = release_zip()
    sums = Path(str(path) + ".sha256").read_text().split()
    assert sums == [hashlib.sha256(path.read_bytes()).hexdigest(), path.name]
    with zipfile.ZipFile(path) as archive:
        names = archive.namelist()
        assert names and all(n.startswith(FOLDER + "/") for n in names), names
        assert names == sorted(names), f"entries not in name order (as the file system listed them?): {names}"
        files = {n[len(FOLDER) + 1:] for n in names if not n.endswith("/")}
        assert files == set(SHIPPED_PROGRAMS) | {"README.txt", "SCPI.txt", "LICENSE.txt"}, files
        readme = archive.read(f"{FOLDER}/README.txt")
        scpi_list = archive.read(f"{FOLDER}/SCPI.txt")
        license_text = archive.read(f"{FOLDER}/LICENSE.txt")
    assert check_texts(path) == (0, "")
    guide = (REPO / "docs" / "user-guide.txt").read_bytes().replace(b"@WAVEDESK_VERSION_TEXT@", VERSION.encode())
    assert readme == UTF8_BOM + guide.replace(b"\n", b"\r\n")
    assert readme.decode("utf-8-sig").startswith(f"wavedesk {VERSION} - ")
    assert scpi_list == UTF8_BOM + (REPO / "docs" / "scpi-commands.txt").read_bytes().replace(b"\n", b"\r\n")
    assert license_text == (REPO / "LICENSE").read_bytes().replace(b"\n", b"\r\n")
    assert license_text.startswith(b"MIT License\r\n\r\nCopyright (c) 2026 The wavedesk developers\r\n")


def test_guide_quotes_what_the_programs_really_show_and_print(tmp_path):
    guide = (REPO / "docs" / "user-guide.txt").read_text(encoding="utf-8")
    for text in (CANNOT_CREATE_SETTINGS, NO_ACCESS_TO + "COM3", CAPTION_OFF, CAPTION_ON, "Установить",
                 "Генератор 1", "Генератор 2", "Частота, Гц", *WAVEFORM_NAMES):
        assert f'"{text}"' in guide, text
    # The first-start file, line by line, with the guide's notes beside it.
    block = guide.split("After the first start it holds:\n\n", 1)[1].split("\n\n", 1)[0]
    shown = [line.split()[:3] for line in block.splitlines()]
    assert [" ".join(words) for words in shown] == DEFAULT_SETTINGS.decode().split("\r\n")[:-1]
    if not native_sender().is_file():
        pytest.fail(f"{native_sender()} does not exist: build the host preset", pytrace=False)
    # The sender's example line, with the panel's defaults, and every option named.
    example = re.search(r"wavedesk-send set 1 1500\n(?:.*\n)*?    (ch=1 .*)\n", guide).group(1)
    assert run_native(["--dry-run", "set", "1", "1500"], cwd=tmp_path).out.strip() == example
    usage = "".join(run_native(help_command(page)[1:], cwd=tmp_path).out for page in HELP_PAGES)
    # Each as the help lists it: first on its line, or after another ("  --in N, --out N").
    listed = set(re.findall(r"^  (--[a-z][a-z-]*)", usage, re.M)) | \
        set(re.findall(r"^  --[a-z][a-z-]*(?: [A-Z|0-9]+)?, (--[a-z][a-z-]*)", usage, re.M))
    for option in sorted(set(re.findall(r"(?<=\s)--[a-z][a-z-]*", guide))):
        assert option in listed, option


GOOD_README = UTF8_BOM + "Кнопка \"Установить\"\r\n".encode() + b"x" * 80 + b"\r\n"
GOOD_LICENSE = b"MIT License\r\n"
# (what is wrong, README.txt, LICENSE.txt, the fault the check names)
BAD_TEXTS = [
    ("lf_line_ends", GOOD_README.replace(b"\r\n", b"\n"), GOOD_LICENSE, "README.txt: line 1: a CR or LF"),
    ("a_lone_cr", GOOD_README, b"MIT\rLicense\r\n", "LICENSE.txt: line 1: a CR or LF"),
    ("no_line_end_at_the_end", GOOD_README, b"MIT License", "LICENSE.txt: the last line has no CR LF"),
    ("81_characters", GOOD_README + b"y" * 81 + b"\r\n", GOOD_LICENSE, "README.txt: line 3: 81 characters"),
    # 80 Cyrillic letters are 160 bytes, and fit.
    ("81_cyrillic_letters", GOOD_README + "ы".encode() * 81 + b"\r\n", GOOD_LICENSE,
     "README.txt: line 3: 81 characters"),
    ("a_tab", GOOD_README + b"\tx\r\n", GOOD_LICENSE, "README.txt: line 3: a tab"),
    ("no_byte_order_mark", GOOD_README[len(UTF8_BOM):], GOOD_LICENSE, "README.txt: no UTF-8 byte-order mark"),
    ("windows_1251", UTF8_BOM + "Установить\r\n".encode("cp1251"), GOOD_LICENSE, "README.txt: not utf-8-sig"),
    ("license_not_ascii", GOOD_README, "MIT Лицензия\r\n".encode(), "LICENSE.txt: not ascii"),
    ("license_missing", GOOD_README, None, "LICENSE.txt: missing"),
]


@pytest.mark.parametrize("readme, license_text, fault", [b[1:] for b in BAD_TEXTS], ids=[b[0] for b in BAD_TEXTS])
def test_text_check_names_what_notepad_would_show_wrong(tmp_path, readme, license_text, fault):
    def packed(name, readme, license_text):
        path = tmp_path / name
        with zipfile.ZipFile(path, "w") as archive:
            archive.writestr(f"{FOLDER}/README.txt", readme)
            archive.writestr(f"{FOLDER}/SCPI.txt", GOOD_README)
            if license_text is not None:
                archive.writestr(f"{FOLDER}/LICENSE.txt", license_text)
        return path

    assert check_texts(packed("good.zip", GOOD_README + "ы".encode() * 80 + b"\r\n", GOOD_LICENSE)) == (0, "")
    code, faults = check_texts(packed("bad.zip", readme, license_text))
    assert code == 1 and fault in faults, faults


def test_text_check_wants_the_scpi_list_as_windows_text(tmp_path):
    for name, scpi_list, fault in [("missing", None, "SCPI.txt: missing"),
                                   ("lf", GOOD_README.replace(b"\r\n", b"\n"), "SCPI.txt: line 1: a CR or LF"),
                                   ("long", GOOD_README + b"z" * 81 + b"\r\n", "SCPI.txt: line 3: 81 characters")]:
        path = tmp_path / f"{name}.zip"
        with zipfile.ZipFile(path, "w") as archive:
            archive.writestr(f"{FOLDER}/README.txt", GOOD_README)
            archive.writestr(f"{FOLDER}/LICENSE.txt", GOOD_LICENSE)
            if scpi_list is not None:
                archive.writestr(f"{FOLDER}/SCPI.txt", scpi_list)
        code, faults = check_texts(path)
        assert code == 1 and fault in faults, (name, faults)


def guide(*body):
    """A README.txt of the given lines and a section "Starting the panel"."""
    lines = ["Starting the panel", "------------------", "", *body]
    return UTF8_BOM + "".join(f"{line}\r\n" for line in lines).encode()


# (what is wrong, README.txt, SCPI.txt, the fault the check names); the zip
# holds the three texts and wavedesk.exe.
BAD_REFERENCES = [
    ("a_section_of_none", guide('See "Starting the program".'), GOOD_README,
     'README.txt: names the section "Starting the program" of README.txt, which has none'),
    ("a_section_of_the_guide_from_the_scpi_list", guide(), UTF8_BOM + "see \"With an oscilloscope's Bode plot\" "
     "in\r\nthe user guide.\r\n".encode(), 'SCPI.txt: names the section "With an oscilloscope\'s Bode plot" of README.txt'),
    ("a_guide_by_name_and_section", guide(), UTF8_BOM + 'README.txt, "Frequency response"\r\n'.encode(),
     'SCPI.txt: names the section "Frequency response" of README.txt'),
    ("a_text_of_none", guide("CHANGES.txt says what is new."), GOOD_README,
     "README.txt: names CHANGES.txt, which the zip does not hold"),
    ("a_program_of_none", guide("Run wavedesk-vgen.exe first."), GOOD_README,
     "README.txt: names wavedesk-vgen.exe, which the zip does not hold"),
    ("a_document_of_the_sources", guide("More in response.md."), GOOD_README,
     "README.txt: names response.md, which the zip does not hold"),
    ("a_folder_of_the_sources", guide("See docs/ for more."), GOOD_README, "README.txt: names a folder of the sources"),
    ("the_readme", guide("The family file: see the README."), GOOD_README, 'README.txt: names "the README"'),
]


@pytest.mark.parametrize("readme, scpi_list, fault", [b[1:] for b in BAD_REFERENCES], ids=[b[0] for b in BAD_REFERENCES])
def test_text_check_names_references_that_lead_out_of_the_zip(tmp_path, readme, scpi_list, fault):
    def packed(name, readme, scpi_list):
        path = tmp_path / name
        with zipfile.ZipFile(path, "w") as archive:
            archive.writestr(f"{FOLDER}/README.txt", readme)
            archive.writestr(f"{FOLDER}/SCPI.txt", scpi_list)
            archive.writestr(f"{FOLDER}/LICENSE.txt", GOOD_LICENSE)
            archive.writestr(f"{FOLDER}/wavedesk.exe", b"MZ")
        return path

    good = guide('See "Starting the panel"; SCPI.txt and LICENSE.txt beside', "wavedesk.exe; freqs.txt is yours.")
    assert check_texts(packed("good.zip", good, UTF8_BOM + 'see "Starting the panel" in README.txt\r\n'.encode())) \
        == (0, "")
    code, faults = check_texts(packed("bad.zip", readme, scpi_list))
    assert code == 1 and fault in faults, faults


def test_unpacked_panel_runs_from_its_folder_and_keeps_its_settings_there(panel):
    with zipfile.ZipFile(release_zip()) as archive:
        archive.extractall(panel.workdir / "Downloads")
    folder = panel.workdir / "Downloads" / FOLDER
    exe = folder / "wavedesk.exe"

    resource = version_resource(exe)
    major, minor = VERSION.split(".")[:2]
    assert re.search(rf"FILEVERSION {major}, {minor}, 0, 0", resource), resource
    assert f'VALUE "FileVersion", "{VERSION}"' in resource
    assert f'VALUE "ProductVersion", "{VERSION}"' in resource
    assert 'VALUE "LegalCopyright", "Copyright (c) 2026 The wavedesk developers. MIT License."' in resource

    run = panel.run_panel(exe=exe, cwd=folder)
    window = run.wait_window()
    assert window.title == MAIN_TITLE
    run.close("close_button")
    assert run.wait() == 0
    assert (folder / SETTINGS_FILE).read_bytes() == DEFAULT_SETTINGS
    assert not panel.settings_path.exists(), "the panel wrote its settings outside its folder"
