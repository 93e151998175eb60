"""What a PNG holds, read with the standard library alone, so that the page's checks give one answer
whichever release's image tools are installed: the header's form and the pixels, 8-bit, one row of
samples per line (grey and alpha, or red, green, blue and alpha)."""
import struct
import zlib
from dataclasses import dataclass

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # by colour type: grey, RGB, grey+alpha, RGBA


@dataclass
class Png:
    width: int
    height: int
    color_type: int
    bit_depth: int
    interlaced: bool
    chunks: list  # chunk types, in order
    rows: list  # bytes per row, filters undone (8-bit, non-interlaced images only)

    @property
    def channels(self):
        return CHANNELS[self.color_type]

    def channel(self, index):
        """One channel's samples, row after row, as one bytes object."""
        return b"".join(row[index::self.channels] for row in self.rows)


def read(data: bytes) -> Png:
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG")
    position, chunks, compressed, header = len(SIGNATURE), [], [], None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        chunks.append(kind.decode("latin-1"))
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed.append(body)
    width, height, bit_depth, color_type, _, _, interlace = header
    png = Png(width, height, color_type, bit_depth, interlace == 1, chunks, [])
    if bit_depth == 8 and not png.interlaced and color_type in CHANNELS:
        png.rows = unfilter(zlib.decompress(b"".join(compressed)), width * png.channels, height, png.channels)
    return png


def unfilter(raw: bytes, stride: int, height: int, step: int) -> list:
    """Undoes each row's filter (none, sub, up, average, Paeth) against the row above."""
    rows, previous = [], bytes(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(step, stride):
                line[i] = (line[i] + line[i - step]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - step] if i >= step else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - step] if i >= step else 0
                b, c = previous[i], previous[i - step] if i >= step else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = rows[-1]
    return rows
