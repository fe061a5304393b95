"""Client of wavedesk-inspect.exe: what windows of other programs show, read
through the window manager, with texts as exact Unicode strings."""
import dataclasses
import itertools
import json
from pathlib import Path

from .util import HarnessError

IDOK = 1

BST_CHECKED = 0x0001
BST_PUSHED = 0x0004
BST_FOCUS = 0x0008


@dataclasses.dataclass(frozen=True)
class Control:
    hwnd: int
    id: int
    parent: int
    cls: str
    style: int
    exstyle: int
    visible: bool
    enabled: bool
    rect: tuple        # (left, top, right, bottom) in the client area of its top-level window
    screen: tuple      # the same in screen coordinates
    text: str          # None when the control did not answer WM_GETTEXT
    state: int = None  # BM_GETSTATE, buttons only
    icon: bool = None  # STM_GETICON gave an icon, statics only
    first_visible: int = None  # the first character in view (EM_GETFIRSTVISIBLELINE), edit fields only
    can_undo: bool = None      # EM_CANUNDO, edit fields only

    @property
    def down(self):
        """A toggle button is down (checked)."""
        return bool(self.state & BST_CHECKED)

    @property
    def geometry(self):
        """(x, y, width, height) in the client area."""
        left, top, right, bottom = self.rect
        return left, top, right - left, bottom - top

    @property
    def centre(self):
        """Screen point in the middle of the control."""
        left, top, right, bottom = self.screen
        return (left + right) // 2, (top + bottom) // 2

    @staticmethod
    def from_json(data):
        return Control(hwnd=data["hwnd"], id=data["id"], parent=data["parent"], cls=data["class"],
                       style=data["style"], exstyle=data["exstyle"], visible=data["visible"],
                       enabled=data["enabled"], rect=tuple(data["rect"]), screen=tuple(data["screen"]),
                       text=data["text"], state=data.get("state"), icon=data.get("icon"),
                       first_visible=data.get("first_visible"), can_undo=data.get("can_undo"))


@dataclasses.dataclass(frozen=True)
class TopWindow:
    hwnd: int
    pid: int           # Windows process id
    cls: str
    title: str
    style: int
    exstyle: int
    visible: bool
    iconic: bool
    zoomed: bool
    foreground: bool
    rect: tuple        # outer rectangle, screen coordinates
    client: tuple      # client area, screen coordinates
    focus: int         # control id of the keyboard focus, None when no control has it

    @staticmethod
    def fields(data):
        return dict(hwnd=data["hwnd"], pid=data["pid"], cls=data["class"], title=data["title"],
                    style=data["style"], exstyle=data["exstyle"], visible=data["visible"],
                    iconic=data["iconic"], zoomed=data["zoomed"], foreground=data["foreground"],
                    rect=tuple(data["rect"]), client=tuple(data["client"]), focus=data["focus"])


@dataclasses.dataclass(frozen=True)
class Window(TopWindow):
    close_button: tuple = None   # screen point of the title bar's close button
    controls: tuple = ()

    def control(self, control_id):
        """The direct child with this control id."""
        found = [c for c in self.controls if c.id == control_id and c.parent == self.hwnd]
        if len(found) != 1:
            raise AssertionError(f"{len(found)} controls with id {control_id} in {self.title!r}; "
                                 f"ids present: {sorted(c.id for c in self.controls)}")
        return found[0]

    def children(self):
        """The direct children, in the order the window manager lists them."""
        return [c for c in self.controls if c.parent == self.hwnd]

    @property
    def title_bar_point(self):
        """A screen point on the title bar, left of its buttons."""
        left, top, right, _ = self.rect
        return left + (right - left) // 3, (top + self.client[1]) // 2

    @staticmethod
    def from_json(data):
        return Window(**TopWindow.fields(data),
                      close_button=tuple(data["close_button"]) if data["close_button"] else None,
                      controls=tuple(Control.from_json(c) for c in data["controls"]))


@dataclasses.dataclass(frozen=True)
class ToolTip(TopWindow):
    owner: int = 0
    text: str = None   # WM_GETTEXT: the text it shows, None when it did not answer


@dataclasses.dataclass(frozen=True)
class MessageBox(TopWindow):
    text: str = None
    icon: bool = False
    owner: int = 0
    buttons: tuple = ()   # every Button child, visible or not
    statics: tuple = ()

    @property
    def visible_buttons(self):
        return [b for b in self.buttons if b.visible]

    def button(self, control_id):
        found = [b for b in self.buttons if b.id == control_id]
        if not found:
            raise AssertionError(f"no button {control_id} in message box {self.title!r}")
        return found[0]

    @staticmethod
    def from_json(data):
        return MessageBox(**TopWindow.fields(data), text=data["text"], icon=data["icon"], owner=data["owner"],
                          buttons=tuple(Control.from_json(b) for b in data["buttons"]),
                          statics=tuple(Control.from_json(s) for s in data["statics"]))


def _text_argument(text):
    # Hex of the UTF-8 bytes: no code page stands between us and the inspector.
    return "hex:" + text.encode("utf-8").hex()


class Inspector:
    def __init__(self, session, exe: Path, scratch: Path):
        self.session = session
        self.exe = exe
        self.scratch = scratch
        scratch.mkdir(parents=True, exist_ok=True)
        self._numbers = itertools.count()

    def _call(self, command, *args, timeout=30, extra_env=None):
        out_path = self.scratch / f"inspect-{next(self._numbers)}.json"
        code, output = self.session.run(self.exe, [command, *args], cwd=self.scratch, out_path=out_path,
                                        timeout=timeout, extra_env=extra_env)
        try:
            data = json.loads(output)
        except json.JSONDecodeError:
            raise HarnessError(f"inspector {command} gave no JSON (code {code}): {output!r}") from None
        if code == 2:
            raise HarnessError(f"inspector refused {command} {args}: {data}")
        return data

    # ---- top-level windows -----------------------------------------------

    def list(self):
        """Every top-level window of the desktop, without controls."""
        return [TopWindow(**TopWindow.fields(w)) for w in self._call("list")["windows"]]

    def window(self, title_part):
        """The first window whose title contains title_part, visible ones first; None if there is none."""
        data = self._call("window", _text_argument(title_part))
        return Window.from_json(data) if data["found"] else None

    def windows(self, title_part):
        return [Window.from_json(w) for w in self._call("windows", _text_argument(title_part))["windows"]]

    def wait_window(self, title_part, seconds):
        """Waits until such a window is visible and its program waits for input
        (its start-up work is done); None if that does not happen in time."""
        data = self._call("wait-window", _text_argument(title_part), f"{seconds:.2f}", timeout=seconds + 30)
        return Window.from_json(data) if data["found"] else None

    def wait_idle(self, hwnd, seconds):
        """Waits until the program of window hwnd waits for input; None if it does not in time."""
        data = self._call("wait-idle", str(hwnd), f"{seconds:.2f}", timeout=seconds + 30)
        return Window.from_json(data) if data["found"] else None

    def close(self, title_part):
        """Posts WM_CLOSE to the window; False if there is no such window."""
        return self._call("close", _text_argument(title_part))["found"]

    def close_hwnd(self, hwnd):
        return self._call("close-hwnd", str(hwnd))["found"]

    def send(self, hwnd, message, wparam=0, lparam=0):
        """Sends a message to the window as the system does and waits up to
        5 s for the answer: {found, answered, result, error, window_left}."""
        return self._call("send", str(hwnd), str(message), str(wparam), str(lparam))

    def post(self, hwnd, message, wparam=0, lparam=0):
        """Posts a message to the window's queue, as input arrives there; False
        if there is no such window."""
        return self._call("post", str(hwnd), str(message), str(wparam), str(lparam))["found"]

    def tooltips(self):
        """Every tooltip window on the desktop (class tooltips_class32), as
        ToolTip records."""
        return [ToolTip(**TopWindow.fields(w), owner=w["owner"], text=w["text"])
                for w in self._call("tooltips")["windows"]]

    def locale(self, extra_env=None):
        """{acp, oemcp, user_lcid, system_lcid, ui_language} of a Wine process
        started with these variables on top of the session's."""
        return self._call("locale", extra_env=extra_env)

    # ---- message boxes ---------------------------------------------------

    def msgbox(self, title):
        """The message box with exactly this title, or None."""
        data = self._call("msgbox", _text_argument(title))
        return MessageBox.from_json(data) if data["found"] else None

    def wait_msgbox(self, title, seconds):
        data = self._call("wait-msgbox", _text_argument(title), f"{seconds:.2f}", timeout=seconds + 30)
        return MessageBox.from_json(data) if data["found"] else None

    def press_ok(self, title):
        """Reports a click on OK to the message box; False if there is no such box."""
        return self._call("press-ok", _text_argument(title))["found"]

    # ---- text ------------------------------------------------------------

    def text_ink(self, font, text):
        """The ink of `text` drawn alone, as (left, top, right, bottom) from the
        point it is drawn at; font: "gui" (DEFAULT_GUI_FONT), "gui@DPI" (that
        font grown from the system's pixels per inch to DPI) or the character
        height in pixels of an Arial, made in a Wine process of this session."""
        data = self._call("text-ink", str(font), _text_argument(text))
        if not data["found"]:
            raise HarnessError(f"the inspector drew no ink for {text!r} in font {font}")
        return tuple(data["ink"])

    # ---- the window's scale ------------------------------------------------

    def dpi_changed(self, hwnd, dpi, top_left, client_size):
        """Sends window hwnd WM_DPICHANGED for `dpi` pixels per inch, as Windows
        does when the window's scale changes, with a suggested rectangle of
        that client size and the window's frame, its outer top-left corner at
        top_left; returns once the window has handled it. The rectangle
        suggested, (left, top, right, bottom) on the screen."""
        data = self._call("dpi-changed", str(hwnd), str(dpi), *(str(v) for v in (*top_left, *client_size)))
        if not data["found"] or not data.get("sent"):
            raise HarnessError(f"WM_DPICHANGED for {dpi} did not reach window {hwnd}: {data}")
        return tuple(data["suggested"])

    # ---- the clipboard --------------------------------------------------------

    def set_clipboard(self, text):
        """Puts text on the Windows clipboard, as a copy in another program does."""
        return self._call("set-clipboard", _text_argument(text))["done"]
