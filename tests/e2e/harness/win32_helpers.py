"""The Win32 helper programs of the tests: taken from the Win32 build when it
has up-to-date copies, else compiled here with mingw-w64."""
import os
import subprocess
from pathlib import Path

from .util import HarnessError

HERE = Path(__file__).resolve().parent
SOURCES = HERE.parent / "win32"

# executable name -> source file
HELPERS = {"wavedesk-inspect": "inspect.cpp", "wavedesk-holdfile": "hold_file.cpp",
           "wavedesk-savefile": "save_file.cpp", "wavedesk-console": "console_run.cpp",
           "wavedesk-record": "record_run.cpp"}

COMPILER = "i686-w64-mingw32-g++-posix"


def _up_to_date(exe: Path, source: Path):
    return exe.is_file() and exe.stat().st_mtime >= source.stat().st_mtime


def _compile(source: Path, exe: Path):
    exe.parent.mkdir(parents=True, exist_ok=True)
    partial = exe.with_name(f"{exe.stem}.{os.getpid()}.partial.exe")
    args = [COMPILER, "-std=c++17", "-O2", "-Wall", "-static", "-municode", "-DUNICODE", "-D_UNICODE",
            "-o", str(partial), str(source), "-luser32", "-lgdi32"]
    try:
        done = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    except FileNotFoundError:
        raise HarnessError(f"{COMPILER} is not installed; cannot build {exe.name}") from None
    if done.returncode != 0:
        raise HarnessError(f"building {exe.name} failed:\n{done.stderr.decode(errors='replace')}")
    os.replace(partial, exe)   # a run started meanwhile never sees half a program


def locate(build_dirs, own_dir: Path):
    """{name: path of name.exe}: the first up-to-date copy in build_dirs, or a
    copy compiled into own_dir."""
    found = {}
    for name, source_name in HELPERS.items():
        source = SOURCES / source_name
        for directory in build_dirs:
            if _up_to_date(Path(directory) / f"{name}.exe", source):
                found[name] = Path(directory) / f"{name}.exe"
                break
        else:
            exe = own_dir / f"{name}.exe"
            if not _up_to_date(exe, source):
                _compile(source, exe)
            found[name] = exe
    return found
