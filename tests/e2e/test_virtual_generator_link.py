"""The real panel talking to the real virtual generator: wavedesk-vgen plays
the generator on a pty of its own, COM1 points at it, and its report shows
each frame the panel sends, decoded with the settings of the panel's file."""
import os
from pathlib import Path

import pytest

from harness.channel_driver import ChannelDriver
from harness.controls import CHANNELS
from harness.panel_texts import DEFAULT_SETTINGS
from harness.settings_files import settings_file
from harness.util import wait_until
from harness.virtual_generator import VirtualGenerator, vgen_exe

REPO = Path(__file__).resolve().parents[2]


def checked_vgen_exe():
    exe = vgen_exe()
    if not (exe.is_file() and os.access(exe, os.X_OK)):
        pytest.fail(f"the virtual generator {exe} does not exist: build it (cmake --preset host && "
                    f"cmake --build --preset host --target wavedesk-vgen) or point WAVEDESK_VGEN at it",
                    pytrace=False)
    return exe


@pytest.fixture
def generator(panel, request):
    """wavedesk-vgen reading the settings of the test's wavedesk.ini, with
    COM1 pointing at its pty; the test writes the file first (parameter)."""
    panel.write_settings(request.param)
    generator = VirtualGenerator(checked_vgen_exe(), link=panel.scratch / "vgen-line", ini=panel.settings_path,
                                 out=panel.scratch / "vgen.out", log=panel.scratch / "vgen.log")
    generator.start()
    try:
        panel.ports.point_at("COM1", generator.link)
        yield generator
    finally:
        generator.kill()


SETTINGS = {
    "defaults": (DEFAULT_SETTINGS, "GenFreq=20000000 Cycle=10 AccumLen=32", [
        "frame ch=1 word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz",
        "frame ch=2 word=4294967 bytes=05 37 89 41 00 out=1999.999862 Hz"]),
    "AccumLen_24": (settings_file("AccumLen = 24"), "GenFreq=20000000 Cycle=10 AccumLen=24", [
        "frame ch=1 word=8389 bytes=03 C5 20 00 00 out=1000.046730 Hz",
        "frame ch=2 word=16777 bytes=05 89 41 00 00 out=1999.974251 Hz"]),
}


@pytest.mark.parametrize("generator, values, frames", SETTINGS.values(), ids=SETTINGS.keys(),
                         indirect=["generator"])
def test_generator_reports_each_frame_of_the_panel_at_its_line_settings(panel, generator, values, frames):
    run = panel.run_panel()
    run.wait_window()
    driver = ChannelDriver(run)
    for channel, frame in zip(CHANNELS, frames):
        driver.click(CHANNELS[channel].on_button)
        # Each frame is reported as soon as it has come, not only at the end.
        wait_until(lambda: frame in generator.lines(), 5, f"the generator to report {frame!r}")
    run.close()
    assert run.wait() == 0
    assert generator.stop() == 0

    lines = generator.lines()
    assert lines[0].startswith(f"settings ini={panel.settings_path} found=yes {values} step=")
    assert lines[1].startswith(f"listening on {generator.link} (/dev/pts/")
    assert [line for line in lines if line.startswith("frame ")] == frames
    first_frame = lines.index(frames[0])
    line_reports = [line for line in lines[:first_frame] if line.startswith("line ")]
    assert line_reports and line_reports[-1] == "line speed=9600 data=8 parity=none stop=1"
    assert not [line for line in lines if line.startswith(("partial frame", "warning"))]
    assert lines[-1] == "end frames=2 reason=signal"
