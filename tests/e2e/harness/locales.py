"""Unix locales for runs of Wine under another LANG."""
import shutil
import subprocess
from pathlib import Path


def make_locales(directory: Path, names):
    """Compiles the locales (e.g. "ru_RU.UTF-8") into a folder of our own, for
    LOCPATH: the machine need not have them installed. Returns the folder, or
    None when localedef is missing or fails."""
    if shutil.which("localedef") is None:
        return None
    directory.mkdir(parents=True, exist_ok=True)
    for name in names:
        if (directory / name).is_dir():
            continue
        source, _, charmap = name.partition(".")
        done = subprocess.run(["localedef", "-i", source, "-f", charmap, str(directory / name)],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        if done.returncode != 0:
            return None
    return directory
