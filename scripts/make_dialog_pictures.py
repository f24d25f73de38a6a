#!/usr/bin/env python3
"""Writes the small version 1 pictures of the dialog kit into
resources/pictures/ (run from the repository root; the files are committed,
the build only reads them): the size arrow's unfolded (145, pointing down)
and folded (146, pointing right) states, and the sample picture (12800)
that the movie compression settings preview."""
import struct
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "resources" / "pictures"


def rect(t, l, b, r):
    return struct.pack(">4h", t, l, b, r)


def picture(frame, ops):
    body = bytes([0x11, 0x01])                                    # version 1
    body += bytes([0x01]) + struct.pack(">h", 10) + rect(*frame)  # clip
    body += b"".join(ops) + bytes([0xFF])
    data = rect(*frame) + body
    return struct.pack(">H", (len(data) + 2) & 0xFFFF) + data


def poly(points):
    vs = [p[0] for p in points]
    hs = [p[1] for p in points]
    data = rect(min(vs), min(hs), max(vs), max(hs))
    data += b"".join(struct.pack(">2h", v, h) for v, h in points)
    return bytes([0x71]) + struct.pack(">h", len(data) + 2) + data


def colour(code):
    """The foreground colour as one of the eight old colour codes."""
    return bytes([0x0E]) + struct.pack(">i", code)


def paint_rect(*r):
    return bytes([0x31]) + rect(*r)


def paint_oval(*r):
    return bytes([0x51]) + rect(*r)


# The old colour codes.
BLACK, YELLOW, MAGENTA, RED, CYAN, GREEN, BLUE = 33, 69, 137, 205, 273, 341, 409

# A 160 by 120 scene of flat colours and curved edges, where the
# compressors' losses show: sky, ground, a sun and three blocks.
sample = picture((0, 0, 120, 160), [
    colour(CYAN), paint_rect(0, 0, 80, 160),
    colour(GREEN), paint_rect(80, 0, 120, 160),
    colour(YELLOW), paint_oval(10, 112, 40, 142),
    colour(RED), paint_rect(50, 20, 100, 60),
    colour(BLUE), paint_rect(60, 70, 105, 100),
    colour(MAGENTA), paint_oval(70, 110, 110, 150),
    colour(BLACK), paint_rect(99, 0, 101, 160),
])

# Points are (v, h). 145, unfolded, points down; 146, folded, points right.
pictures = {
    145: picture((0, 0, 9, 9), [poly([(2, 0), (2, 8), (7, 4), (2, 0)])]),
    146: picture((0, 0, 9, 9), [poly([(0, 2), (8, 2), (4, 7), (0, 2)])]),
    12800: sample,
}

OUT.mkdir(parents=True, exist_ok=True)
for number, data in pictures.items():
    (OUT / f"pict_{number}.bin").write_bytes(data)
