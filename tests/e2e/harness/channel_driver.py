"""The two channel panels driven as a user drives them: mouse clicks on the
controls, typing and pasting into the frequency fields, each followed by a
wait until the panel has handled it."""
import time

from .controls import CHANNELS, TOGGLES
from .util import HarnessError, run_command, wait_until

ACTION_TIMEOUT = 5    # from an input to the panel showing that it has handled it


class ChannelDriver:
    """One running panel (a PanelRun whose window is shown), driven by real input."""

    def __init__(self, run):
        self.run = run
        self.user = run.panel.input
        self.inspector = run.panel.inspector
        self.window = run.refresh()

    def control(self, control_id):
        return self.window.control(control_id)

    def _settle(self, handled, what):
        """Waits until handled(window) holds. The inspector is answered only
        between two events of the panel, so a window that shows the effect of
        an input comes from after the panel's reaction to it."""
        def check():
            window = self.run.refresh()
            return window if handled(window) else None
        try:
            self.window = wait_until(check, ACTION_TIMEOUT, what, interval=0.01)
        except HarnessError:
            self.window = self.run.refresh()
            raise
        return self.window

    def click(self, control_id):
        """A mouse click in the middle of the control. Every control that is
        clicked here takes the focus, and a toggle flips; both show that the
        click has reached the panel."""
        before = self.control(control_id)
        self.user.click(*before.centre)
        self.user.park_mouse()

        def handled(window):
            after = window.control(control_id)
            flipped = control_id not in TOGGLES or after.down != before.down
            return flipped and window.focus == control_id
        return self._settle(handled, f"the panel to handle a click on control {control_id}")

    def clicks_at_once(self, control_ids):
        """Clicks the controls in one burst of input with no wait between the
        clicks, so that later clicks are queued while the panel still handles
        earlier ones. The last control must be a toggle that the burst clicks
        once: its flip shows that the whole burst has been handled. Returns
        the time (time.monotonic()) at which all the input had been given."""
        last = control_ids[-1]
        if last not in TOGGLES or control_ids.count(last) != 1:
            raise ValueError("end the burst with a toggle clicked once in it")
        was_down = self.control(last).down
        args = []
        for control_id in control_ids:
            # mousedown and mouseup, not click: xdotool waits 100 ms after a click.
            args += ["mousemove", *map(str, self.control(control_id).centre), "mousedown", "1", "mouseup", "1"]
        run_command(["xdotool", *args], env=self.user.env, what="xdotool")
        given_at = time.monotonic()
        self.user.park_mouse()
        self._settle(lambda w: w.control(last).down != was_down,
                     f"the panel to handle the clicks on {control_ids}")
        return given_at

    def _select_field(self, channel):
        field = CHANNELS[channel].freq_edit
        self.user.click(*self.control(field).centre)
        self.user.park_mouse()
        self._settle(lambda w: w.focus == field, f"the focus in field {field}")
        self.user.key("ctrl+a")
        return field

    def _settle_text(self, field, text, how):
        return self._settle(lambda w: w.control(field).text == text,
                            f"field {field} to hold {text!r} after {how}")

    def type_into(self, channel, text):
        """Clicks the channel's frequency field, selects all of its text and
        types over it; text of digits only, since the field refuses others."""
        field = self._select_field(channel)
        if text == "":
            self.user.key("BackSpace")
        else:
            self.user.type_text(text)
        return self._settle_text(field, text, f"typing {text!r}")

    def paste_into(self, channel, text):
        """Copies text to the Windows clipboard (as another program would),
        then clicks the field, selects all and presses Ctrl+V."""
        if not self.inspector.set_clipboard(text):
            raise HarnessError(f"could not put {text!r} on the clipboard")
        field = self._select_field(channel)
        self.user.key("ctrl+v")
        return self._settle_text(field, text, f"pasting {text!r}")

    def field_text(self, channel):
        return self.control(CHANNELS[channel].freq_edit).text

    def caption(self, channel):
        return self.control(CHANNELS[channel].on_button).text

    def waveforms_down(self, channel):
        """Which waveform toggles of the channel are down, as 0/1 for toggles 1 to 4."""
        return tuple(int(self.control(b).down) for b in CHANNELS[channel].form_buttons)
