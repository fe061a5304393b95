"""The main window's window menu (Alt+Space), as a user opens it."""
import time

from .util import HarnessError

MENU_CLASS = "#32768"
MENU_TIMEOUT = 5   # from Alt+Space to the menu on the screen


def close_by_window_menu(run, inspector, close_key="c"):
    """Opens the main window's window menu with Alt+Space and picks Close by
    its access key (C in an English Wine)."""
    user = run.panel.input
    user.key("alt+space")
    deadline = time.monotonic() + MENU_TIMEOUT
    while not any(w.cls == MENU_CLASS and w.visible for w in inspector.list()):
        if time.monotonic() >= deadline:
            raise HarnessError("Alt+Space opened no window menu")
        time.sleep(0.05)
    user.key(close_key)
