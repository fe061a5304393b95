"""The generator's end of a benchmark's serial line: a pty of this process's
own whose slave the program under test opens, every byte kept by the
harness's LineReader."""
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from harness.line_reader import LineReader  # noqa: E402
from harness.private_line import open_raw_pty  # noqa: E402

FRAME = 5  # bytes of a command frame


class FarEnd:
    def __init__(self):
        master, self.keeper, self.path = open_raw_pty()
        self.reader = LineReader(master, "far-end")

    def frames(self):
        return len(self.reader.received()) // FRAME

    def close(self):
        self.reader.close()
        os.close(self.keeper)
