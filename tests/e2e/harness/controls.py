"""The numbers of the main window's controls, by name, and which controls make
up each channel. The numbers are read from ui/control_ids.h, the one place
they are written, when this module is imported: tests, harness and benchmark
name a control as the program does (Control.SetButton1), and a number that
changes there changes here with it."""
import dataclasses
import enum
import re
from pathlib import Path

CONTROL_IDS_H = Path(__file__).resolve().parents[3] / "ui" / "control_ids.h"


def _read_control_ids(path=CONTROL_IDS_H):
    """{name: number} of `enum ControlId` in the header, in its order."""
    text = path.read_text()
    body = re.search(r"enum\s+ControlId\b[^{]*\{(.*?)\};", text, re.S)
    if body is None:
        raise RuntimeError(f"{path}: no enum ControlId")
    entries = re.findall(r"^\s*(\w+)\s*=\s*(\d+)\s*,?\s*$", body.group(1), re.M)
    # Every line of the enum's body must be one "Name = number," entry.
    lines = [line for line in body.group(1).splitlines() if line.strip()]
    if not entries or len(entries) != len(lines):
        raise RuntimeError(f"{path}: enum ControlId holds lines that are not 'Name = number,'")
    return {name: int(number) for name, number in entries}


# An int: it compares equal to the numbers the inspector reports, and
# prints as its number in messages.
Control = enum.IntEnum("Control", _read_control_ids())


@dataclasses.dataclass(frozen=True)
class ChannelControls:
    freq_edit: Control
    set_button: Control
    on_button: Control
    form_buttons: tuple   # waveform toggles 1 to 4
    frame: Control


CHANNELS = {
    1: ChannelControls(Control.FreqEdit1, Control.SetButton1, Control.OnButton1,
                       (Control.Form1Button1, Control.Form1Button2, Control.Form1Button3, Control.Form1Button4),
                       Control.GenFrame1),
    2: ChannelControls(Control.FreqEdit2, Control.SetButton2, Control.OnButton2,
                       (Control.Form2Button1, Control.Form2Button2, Control.Form2Button3, Control.Form2Button4),
                       Control.GenFrame2),
}
ON_BUTTONS = tuple(c.on_button for c in CHANNELS.values())
WAVEFORM_TOGGLES = {channel: c.form_buttons for channel, c in CHANNELS.items()}
# The controls that stay down or up when clicked.
TOGGLES = frozenset(ON_BUTTONS) | {b for c in CHANNELS.values() for b in c.form_buttons}
