"""The linker's map of a program (NAME.map beside NAME.exe, written by the
build): which object each stretch of the code section came from, and where
the code ends. Past that point the section holds data that GNU ld keeps there
for PE programs (the constructor and destructor lists, the exception
tables), which a disassembler would read as instructions."""
import bisect
import dataclasses
import re
from pathlib import Path

from .util import HarnessError


@dataclasses.dataclass
class LinkMap:
    code_end: int
    starts: list       # sorted start addresses of the input sections
    pieces: list       # (start, size, object) in the same order

    def object_at(self, address):
        k = bisect.bisect_right(self.starts, address) - 1
        if k >= 0:
            start, size, name = self.pieces[k]
            if start <= address < start + size:
                return name
        return None


def read_link_map(exe: Path) -> LinkMap:
    path = exe.with_suffix(".map")
    if not path.is_file():
        raise HarnessError(f"{path} does not exist: the build writes it beside {exe.name}")
    text = path.read_text(errors="replace").split("Linker script and memory map", 1)[-1]
    pieces, code_end, inside, named = [], None, False, False
    for line in text.splitlines():
        if re.match(r"\.text\s", line):
            inside = True
            continue
        if not inside:
            continue
        if re.match(r"\.\S", line):
            break   # the next output section
        end = re.match(r"\s+0x([0-9a-f]+)\s+___CTOR_LIST__ = \.", line)
        if end:
            code_end = int(end.group(1), 16)
        # An input section: " .text... 0xADDRESS 0xSIZE object", the name on
        # a line of its own when it is long.
        if re.fullmatch(r" \.text\S*", line):
            named = True
            continue
        piece = re.match(r" (\.text\S*)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if piece and (piece.group(1) or named) and int(piece.group(3), 16) > 0:
            pieces.append((int(piece.group(2), 16), int(piece.group(3), 16), piece.group(4).strip()))
        named = False
    if code_end is None or not pieces:
        raise HarnessError(f"{path}: no code section or no end of code found")
    pieces.sort()
    return LinkMap(code_end, [p[0] for p in pieces], pieces)
