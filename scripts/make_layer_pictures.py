#!/usr/bin/env python3
"""Writes the small version 1 pictures of the layers palette into
resources/pictures/ (run from the repository root; the files are committed,
the build only reads them): the lock of a layer with a password (133), the
current-layer mark (196) and the mark of visible and locked layers (197)."""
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


def pen_size(v, h):
    return bytes([0x07]) + struct.pack(">2h", v, h)


def line(start, end):
    return bytes([0x20]) + struct.pack(">4h", start[0], start[1], end[0], end[1])


def frame_rect(t, l, b, r):
    return bytes([0x30]) + rect(t, l, b, r)


def paint_rect(t, l, b, r):
    return bytes([0x31]) + rect(t, l, b, r)


# Points are (v, h).
pictures = {
    # A padlock: the shackle framed with a two-pixel pen over a solid body.
    133: picture((0, 0, 12, 12), [pen_size(2, 2), frame_rect(0, 3, 7, 9),
                                  paint_rect(5, 1, 12, 11)]),
    # A triangle pointing right.
    196: picture((0, 0, 9, 9), [poly([(0, 2), (8, 2), (4, 7), (0, 2)])]),
    # A check mark of two strokes drawn with a two-pixel pen.
    197: picture((0, 0, 9, 9), [pen_size(2, 2), line((4, 0), (6, 2)), line((6, 2), (0, 7))]),
}

OUT.mkdir(parents=True, exist_ok=True)
for number, data in pictures.items():
    (OUT / f"pict_{number}.bin").write_bytes(data)
