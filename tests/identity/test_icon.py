#!/usr/bin/env python3
"""Checks the committed icon set and the terms-of-use document (python3 stdlib only)."""

import html
import re
import struct
import subprocess
import tempfile
import unittest
import zlib
from pathlib import Path

import required_tools
from required_tools import needs

ROOT = Path(__file__).resolve().parents[2]
ICONS = ROOT / "desktop" / "icons"
TERMS = ROOT / "TERMOS-DE-USO.rtf"

ORANGE = (232, 93, 38, 255)
WHITE = (255, 255, 255, 255)
# The window icon's emblem must stay inside this box; everything else is plain orange.
EMBLEM_ROWS = range(7, 25)
EMBLEM_COLS = range(2, 30)


class Png:
    """Just enough PNG decoding for 8-bit RGBA, non-interlaced images; other kinds keep only the header."""

    def __init__(self, path):
        data = path.read_bytes()
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError(f"{path}: not a PNG")
        self.chunks = []
        packed = b""
        at = 8
        while at < len(data):
            size, kind = struct.unpack(">I4s", data[at : at + 8])
            body = data[at + 8 : at + 8 + size]
            (crc,) = struct.unpack(">I", data[at + 8 + size : at + 12 + size])
            if zlib.crc32(kind + body) != crc:
                raise ValueError(f"{path}: bad CRC in {kind!r}")
            self.chunks.append(kind.decode("latin-1"))
            if kind == b"IHDR":
                self.width, self.height, self.depth, self.colour, _, _, self.interlace = struct.unpack(
                    ">IIBBBBB", body
                )
            elif kind == b"IDAT":
                packed += body
            at += size + 12
        self.pixels = None
        if (self.depth, self.colour, self.interlace) == (8, 6, 0):
            self.pixels = self._unfilter(zlib.decompress(packed))

    def _unfilter(self, raw):
        stride, bpp = self.width * 4, 4
        rows, prior = [], bytearray(stride)
        for y in range(self.height):
            start = y * (stride + 1)
            kind, row = raw[start], bytearray(raw[start + 1 : start + 1 + stride])
            for i in range(stride):
                a = row[i - bpp] if i >= bpp else 0
                b = prior[i]
                c = prior[i - bpp] if i >= bpp else 0
                if kind == 1:
                    row[i] = (row[i] + a) & 255
                elif kind == 2:
                    row[i] = (row[i] + b) & 255
                elif kind == 3:
                    row[i] = (row[i] + ((a + b) >> 1)) & 255
                elif kind == 4:
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                    row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            rows.append([tuple(row[x : x + 4]) for x in range(0, stride, 4)])
            prior = row
        return rows

    def each_pixel(self):
        for y, row in enumerate(self.pixels):
            for x, pixel in enumerate(row):
                yield y, x, pixel


def is_orange_white_blend(pixel, tolerance=2):
    """True when the pixel lies on the straight line from the orange to white, as edge smoothing gives."""
    shares = [(pixel[i] - ORANGE[i]) / (255 - ORANGE[i]) for i in range(3)]
    share = min(max(sum(shares) / 3, 0.0), 1.0)
    return all(abs(pixel[i] - (ORANGE[i] + share * (255 - ORANGE[i]))) <= tolerance for i in range(3))


def is_white(pixel):
    return min(pixel[:3]) >= 245


class WindowIcon(unittest.TestCase):
    """The 32 x 32 icon that the executable carries decoded."""

    @classmethod
    def setUpClass(cls):
        cls.png = Png(ICONS / "32x32.png")

    def test_is_32_by_32_rgba_8_bit(self):
        self.assertEqual(
            (self.png.width, self.png.height, self.png.depth, self.png.colour, self.png.interlace),
            (32, 32, 8, 6, 0),
        )

    def test_every_pixel_is_opaque(self):
        clear = [(y, x) for y, x, p in self.png.each_pixel() if p[3] != 255]
        self.assertEqual(clear, [])

    def test_outside_the_emblem_box_is_exactly_the_orange(self):
        stray = [
            (y, x, p)
            for y, x, p in self.png.each_pixel()
            if (y not in EMBLEM_ROWS or x not in EMBLEM_COLS) and p != ORANGE
        ]
        self.assertEqual(stray, [])

    def test_emblem_is_white_with_smoothed_edges_on_the_orange(self):
        inside = [(y, x, p) for y, x, p in self.png.each_pixel() if y in EMBLEM_ROWS and x in EMBLEM_COLS]
        self.assertEqual([(y, x, p) for y, x, p in inside if not is_orange_white_blend(p)], [])
        white = [(y, x) for y, x, p in inside if is_white(p)]
        edges = [(y, x) for y, x, p in inside if p != ORANGE and not is_white(p)]
        self.assertGreater(len(white), 60, "the emblem is too faint")
        self.assertGreater(len(edges), 10, "the emblem's edges are not smoothed")
        # Speed lines on the left third, the circular form on the right.
        self.assertTrue(any(x <= 10 for _, x in white), "no speed lines")
        self.assertTrue(any(x >= 20 for _, x in white), "no circular form")


class IconSet(unittest.TestCase):
    def test_png_sizes(self):
        for name, size in [("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256)]:
            with self.subTest(name=name):
                png = Png(ICONS / name)
                self.assertEqual((png.width, png.height, png.depth, png.colour), (size, size, 8, 6))
                self.assertEqual(png.pixels[0][0], ORANGE)
                self.assertNotIn("tIME", png.chunks)

    def test_icns_header_and_length(self):
        data = (ICONS / "icon.icns").read_bytes()
        self.assertEqual(data[:4], b"icns")
        self.assertEqual(struct.unpack(">I", data[4:8])[0], len(data))

    def test_ico_holds_32_and_256(self):
        data = (ICONS / "icon.ico").read_bytes()
        reserved, kind, count = struct.unpack("<HHH", data[:6])
        self.assertEqual((reserved, kind), (0, 1))
        widths = {data[6 + 16 * i] or 256 for i in range(count)}
        self.assertTrue({32, 256} <= widths, widths)

    @needs("rsvg-convert", "convert", "png2icns")
    def test_committed_pngs_match_a_fresh_render(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([ROOT / "art" / "build-icons", out], check=True, capture_output=True)
            for name in ("32x32.png", "128x128.png", "128x128@2x.png"):
                with self.subTest(name=name):
                    fresh, committed = Png(Path(out) / name), Png(ICONS / name)
                    self.assertTrue(fresh.pixels == committed.pixels, f"{name} is stale: run art/build-icons")


def rtf_text(rtf):
    """The document's text with cp1252 and Unicode escapes decoded; control words are left in."""
    rtf = re.sub(r"\\'([0-9a-fA-F]{2})", lambda m: bytes([int(m[1], 16)]).decode("cp1252"), rtf)
    return re.sub(r"\\u(-?\d+)\??", lambda m: chr(int(m[1]) % 65536), rtf)


REQUIRED_PHRASES = [
    "Zunivela Zodozu",
    "versão 0.2.1",
    "conta Google",
    "cookies e o armazenamento web",
    "Lei Geral de Proteção de Dados Pessoais",
    "Disponibilidade",
    "Responsabilidade",
    "Alterações destes Termos",
    "República Federativa do Brasil",
]


class TermsOfUse(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.raw = TERMS.read_bytes()

    def test_header_ascii_and_balanced_braces(self):
        self.assertTrue(self.raw.startswith(rb"{\rtf1\ansi\ansicpg1252"))
        self.assertTrue(self.raw.isascii(), "non-ASCII bytes must be written as RTF escapes")
        depth, closed_at = 0, None
        text = re.sub(rb"\\[\\{}]", b"", self.raw)
        for at, byte in enumerate(text):
            if byte == ord("{"):
                self.assertIsNone(closed_at, "text after the closing brace")
                depth += 1
            elif byte == ord("}"):
                depth -= 1
                self.assertGreaterEqual(depth, 0, f"unbalanced '}}' at byte {at}")
                if depth == 0:
                    closed_at = at
        self.assertEqual(depth, 0)
        self.assertEqual(text[closed_at + 1 :].strip(), b"")

    def test_covers_the_required_topics_with_accents(self):
        text = rtf_text(self.raw.decode("ascii"))
        for phrase in REQUIRED_PHRASES:
            with self.subTest(phrase=phrase):
                self.assertIn(phrase, text)

    @needs("unrtf")
    def test_unrtf_converts_it(self):
        done = subprocess.run(["unrtf", "--html", TERMS], capture_output=True, check=True)
        # unrtf's HTML output spells accented letters as entities; its text output cannot show them.
        text = html.unescape(re.sub(r"<[^>]+>", "", done.stdout.decode("utf-8")))
        for phrase in REQUIRED_PHRASES + ["Termos de Uso \u2014 Zunivela Zodozu 0.2.1"]:
            with self.subTest(phrase=phrase):
                self.assertIn(phrase, text)


if __name__ == "__main__":
    required_tools.main()
