"""Metrics read from a TrueType font file's tables."""
import struct
from pathlib import Path

from .util import HarnessError


def _sfnt_tables(data: bytes):
    count = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables[tag] = (offset, length)
    return tables


def cap_height_em(font_file):
    """Capital letter height of a TrueType font as a fraction of its em
    (OS/2 sCapHeight / head unitsPerEm)."""
    data = Path(font_file).read_bytes()
    tables = _sfnt_tables(data)
    head, _ = tables[b"head"]
    os2, _ = tables[b"OS/2"]
    units_per_em = struct.unpack(">H", data[head + 18:head + 20])[0]
    version = struct.unpack(">H", data[os2:os2 + 2])[0]
    if version < 2:
        raise HarnessError(f"{font_file}: OS/2 table version {version} has no cap height")
    return struct.unpack(">h", data[os2 + 88:os2 + 90])[0] / units_per_em
