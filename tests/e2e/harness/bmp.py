"""BMP files, as the program's pictures are stored."""
import struct

from .screenshots import Pixels


def decode_bmp24(data: bytes):
    """An uncompressed 24-bit BMP file as Pixels, top row first."""
    if data[:2] != b"BM":
        raise ValueError("not a BMP file")
    bits_offset = struct.unpack("<I", data[10:14])[0]
    width, height, planes, depth, compression = struct.unpack("<iiHHI", data[18:34])
    if depth != 24 or compression != 0 or planes != 1:
        raise ValueError(f"BMP of {depth} bits, compression {compression}: not an uncompressed 24-bit file")
    rows = abs(height)
    stride = (width * 3 + 3) // 4 * 4
    out = bytearray()
    for row in range(rows):
        stored = rows - 1 - row if height > 0 else row   # positive height: bottom-up
        line = data[bits_offset + stored * stride:bits_offset + stored * stride + width * 3]
        for x in range(width):
            blue, green, red = line[3 * x:3 * x + 3]
            out += bytes((red, green, blue))
    return Pixels(width, rows, bytes(out))
