"""The release zip as a Windows user gets it (scripts/make-release makes it;
WAVEDESK_RELEASE_ZIP names another): one folder of its own with the programs
at its top, README.txt and LICENSE as Windows text, entries in name order, a .sha256 beside it that
matches, the version and license in the program's version resource; unpacked,
the panel starts from that folder, closes by its title bar's button and leaves
wavedesk.ini there."""
import hashlib
import os
import re
import subprocess
import zipfile
from pathlib import Path

from harness.panel_texts import DEFAULT_SETTINGS, MAIN_TITLE, SETTINGS_FILE, VERSION
from harness.util import HarnessError

REPO = Path(__file__).resolve().parents[2]
FOLDER = f"wavedesk-{VERSION}-win32"
UTF8_BOM = b"\xef\xbb\xbf"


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


def test_zip_holds_one_folder_with_the_programs_readme_and_license():
    path = release_zip()
    sums = Path(str(path) + ".sha256").read_text().split()
    assert sums == [hashlib.sha256(path.read_bytes()).hexdigest(), path.name]
    with zipfile.ZipFile(path) as archive:
        names = archive.namelist()
        assert names and all(n.startswith(FOLDER + "/") for n in names), names
        assert names == sorted(names), f"entries not in name order (as the file system listed them?): {names}"
        files = {n[len(FOLDER) + 1:] for n in names if not n.endswith("/")}
        assert files == {"wavedesk.exe", "wavedesk-send.exe", "README.txt", "LICENSE"}, files
        programs = {f for f in files if f.lower().endswith((".exe", ".dll"))}
        assert all("/" not in f for f in programs), f"programs below the top of the folder: {programs}"
        readme = archive.read(f"{FOLDER}/README.txt")
        license_text = archive.read(f"{FOLDER}/LICENSE")
    assert readme.startswith(UTF8_BOM) and windows_text(readme)
    assert readme[len(UTF8_BOM):].replace(b"\r\n", b"\n") == (REPO / "README.md").read_bytes()
    assert windows_text(license_text)
    assert license_text.replace(b"\r\n", b"\n") == (REPO / "LICENSE").read_bytes()
    assert license_text.startswith(b"MIT License\r\n\r\nCopyright (c) 2026 The wavedesk developers\r\n")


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
