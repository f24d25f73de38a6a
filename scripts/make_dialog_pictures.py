#!/usr/bin/env python3
"""Writes the small version 1 pictures of the dialog kit into
resources/pictures/ (run from the repository root; the files are committed,
the build only reads them): the size arrow's unfolded (145, pointing down)
and folded (146, pointing right) states."""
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


# Points are (v, h). 145, unfolded, points down; 146, folded, points right.
pictures = {
    145: picture((0, 0, 9, 9), [poly([(2, 0), (2, 8), (7, 4), (2, 0)])]),
    146: picture((0, 0, 9, 9), [poly([(0, 2), (8, 2), (4, 7), (0, 2)])]),
}

OUT.mkdir(parents=True, exist_ok=True)
for number, data in pictures.items():
    (OUT / f"pict_{number}.bin").write_bytes(data)
