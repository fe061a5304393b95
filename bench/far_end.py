"""The generator's end of a benchmark's serial line: a pty of this process's
own whose slave the program under test opens, every byte kept by the
harness's LineReader; and `wavedesk-send serve` started on one."""
import contextlib
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from harness.line_reader import LineReader  # noqa: E402
from harness.private_line import open_raw_pty  # noqa: E402
from harness.scpi_server import Server  # noqa: E402

FRAME = 5  # bytes of a command frame


class FarEnd:
    def __init__(self):
        master, self.keeper, self.path = open_raw_pty()
        self.reader = LineReader(master, "far-end")

    def frames(self):
        return len(self.reader.received()) // FRAME

    def arrival_times(self, since=0):
        """The arrival of every frame after the first `since` bytes: the time
        of the read that brought its fifth byte."""
        times = []
        for read_at, received in self.reader.reads():
            while since + (len(times) + 1) * FRAME <= received:
                times.append(read_at)
        return times

    def close(self):
        self.reader.close()
        os.close(self.keeper)


@contextlib.contextmanager
def serving(sender, work, name="serve", line_type=FarEnd, **options):
    """`sender serve` on 127.0.0.1 and a far end of its own (a `line_type`),
    in `work` (its log in work/name); stopped, then the line closed, however
    the block ends. Yields (the far end, the Server)."""
    line = line_type()
    try:
        server = Server([str(sender), "--port", line.path], "127.0.0.1", work / name, cwd=work, **options).start()
        try:
            yield line, server
        finally:
            server.stop()
    finally:
        line.close()
