"""What Wine's debug channels say about the panel's own process (the panel is
started with WINEDEBUG set to the channels, its log is read after the run):
the messages an edit control got, and the calls of the accessibility
annotation service that Wine has not implemented (reported as fixme lines)."""
import re
from pathlib import Path

# Channels for a run whose log these functions read.
EDIT_MESSAGES = "+edit"
ANNOTATIONS = "fixme+oleacc"

WM_CHAR = 0x102

_EDIT_MESSAGE = re.compile(r"trace:edit:EDIT_WindowProc hwnd ([0-9A-Fa-f]{8}), msg 0x([0-9a-f]+), "
                           r"wparam ([0-9a-f]+), lparam ([0-9a-f]+)")
_SET_NAME = re.compile(r"fixme:oleacc:AccPropServices_SetHwndPropStr \(([0-9A-Fa-f]{8}) (\d+) (\d+) "
                       r"\{([0-9a-f-]+)\} L\"((?:[^\"\\]|\\.)*)\"\)")


def _wine_string(text):
    """A string as Wine's debugstr_w writes it: \\XXXX for a character beyond
    ASCII, a backslash before \\ and \" ."""
    return re.sub(r"\\([0-9a-fA-F]{4})|\\(.)", lambda m: chr(int(m.group(1), 16)) if m.group(1) else m.group(2),
                  text)


def edit_messages(log_path: Path, hwnd):
    """[(message, wParam, lParam)] that the edit control `hwnd` received, in order."""
    found = []
    for line in Path(log_path).read_text(errors="replace").splitlines():
        m = _EDIT_MESSAGE.search(line)
        if m and int(m.group(1), 16) == hwnd:
            found.append((int(m.group(2), 16), int(m.group(3), 16), int(m.group(4), 16)))
    return found


def characters_received(log_path: Path, hwnd):
    """The WM_CHAR characters the edit control `hwnd` received, as a string."""
    return "".join(chr(w) for message, w, _ in edit_messages(log_path, hwnd) if message == WM_CHAR)


def accessible_names_given(log_path: Path):
    """[(hwnd, idObject, idChild, property GUID, text)] of every
    IAccPropServices::SetHwndPropStr call, in order."""
    found = []
    for line in Path(log_path).read_text(errors="replace").splitlines():
        m = _SET_NAME.search(line)
        if m:
            found.append((int(m.group(1), 16), int(m.group(2)), int(m.group(3)), m.group(4),
                          _wine_string(m.group(5))))
    return found
