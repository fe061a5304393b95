"""The waveform toggles' names: a tooltip with the waveform's Russian name
while the mouse rests on a toggle (hovered with real mouse moves, the
tooltip read through the window system), and the same name handed to the
system's annotation of accessible properties (under Wine that service is a
stub that reports each call in its fixme trace). The toggles themselves
keep their empty window text and their styles; their pictures are checked
by test_window_pictures.py."""
from harness import wine_traces
from harness.controls import WAVEFORM_TOGGLES
from harness.panel_texts import WAVEFORM_NAMES
from harness.util import wait_until
from harness.win32_styles import BS_AUTOCHECKBOX, BS_PUSHLIKE, WS_CHILD, WS_TABSTOP, WS_VISIBLE

TOGGLE_STYLE = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE
OBJID_CLIENT = 0xFFFFFFFC
CHILDID_SELF = 0
PROPID_ACC_NAME = "608d3df8-8128-4aa7-a428-f55e49267291"
TIP_TIMEOUT = 5   # the system shows a tip about half a second after the mouse stops


def shown_tip(inspector, owner):
    tips = [t for t in inspector.tooltips() if t.visible and t.owner == owner]
    return tips[0] if len(tips) == 1 else None


def test_each_waveform_toggle_has_its_name_as_tooltip_and_accessible_name(panel):
    run = panel.run_panel(extra_env={"WINEDEBUG": wine_traces.ANNOTATIONS})
    window = run.wait_window()
    toggles = {control_id: name for channel in (1, 2)
               for control_id, name in zip(WAVEFORM_TOGGLES[channel], WAVEFORM_NAMES)}
    assert shown_tip(panel.inspector, window.hwnd) is None, "a tooltip before any hover"

    for control_id, name in toggles.items():
        toggle = window.control(control_id)
        panel.input.move(*toggle.centre)
        tip = wait_until(lambda: (t := shown_tip(panel.inspector, window.hwnd)) and t.text == name and t,
                         TIP_TIMEOUT, f"the tooltip {name!r} over control {control_id}")
        # Next to the pointer, as a tooltip is.
        left, top, right, bottom = tip.rect
        assert abs(left - toggle.centre[0]) < 60 and 0 <= top - toggle.centre[1] < 60, (tip.rect, toggle.screen)
    panel.input.park_mouse()
    wait_until(lambda: shown_tip(panel.inspector, window.hwnd) is None, TIP_TIMEOUT,
               "the tooltip to go once the mouse has left")

    # The toggles are what they were: no text, the same styles.
    after = run.refresh()
    for control_id in toggles:
        toggle = after.control(control_id)
        assert toggle.text == "", control_id
        assert (toggle.style, toggle.exstyle) == (window.control(control_id).style, 0), control_id
        assert toggle.style == TOGGLE_STYLE, f"control {control_id}: style {toggle.style:#x}"
        assert toggle.exstyle == 0, f"control {control_id}: extended style {toggle.exstyle:#x}"
    run.close()
    assert run.wait() == 0

    given = wine_traces.accessible_names_given(run.log_path)
    names = {hwnd: text for hwnd, object_id, child, prop, text in given
             if (object_id, child, prop) == (OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME)}
    assert len(given) == len(names) == len(toggles), given
    assert names == {window.control(c).hwnd: name for c, name in toggles.items()}
