#!/usr/bin/env python3
"""Writes the small version 1 pictures of the menu objects, pop-ups and
palettes into resources/pictures/ (run from the repository root; the
files are committed, the build only reads them)."""
import struct
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "resources" / "pictures"
GRAY = bytes([0xAA, 0x55] * 4)


def rect(t, l, b, r):
    return struct.pack(">4h", t, l, b, r)


def picture(frame, ops):
    body = bytes([0x11, 0x01])                      # version 1
    body += bytes([0x01]) + struct.pack(">h", 10) + rect(*frame)  # clip
    body += b"".join(ops) + bytes([0xFF])
    data = rect(*frame) + body
    return struct.pack(">H", (len(data) + 2) & 0xFFFF) + data


def frame_rect(*r):
    return bytes([0x30]) + rect(*r)


def paint_rect(*r):
    return bytes([0x31]) + rect(*r)


def frame_oval(*r):
    return bytes([0x50]) + rect(*r)


def paint_oval(*r):
    return bytes([0x51]) + rect(*r)


def line(v0, h0, v1, h1):
    return bytes([0x20]) + struct.pack(">4h", v0, h0, v1, h1)


def pen_size(v, h):
    return bytes([0x07]) + struct.pack(">2h", v, h)


def pen_pat(p):
    return bytes([0x09]) + p


def poly(points, paint=True):
    vs = [p[0] for p in points]
    hs = [p[1] for p in points]
    data = rect(min(vs), min(hs), max(vs), max(hs))
    data += b"".join(struct.pack(">2h", v, h) for v, h in points)
    return bytes([0x71 if paint else 0x70]) + struct.pack(">h", len(data) + 2) + data


TOOL = (0, 0, 24, 24)
pictures = {
    # The pop-up arrow and the sub-menu mark.
    137: picture((0, 0, 4, 7), [poly([(0, 0), (0, 7), (4, 3), (0, 0)])]),
    158: picture((0, 0, 7, 4), [poly([(0, 0), (7, 0), (3, 4), (0, 0)])]),
    # The key-equivalent symbol, normal and disabled.
    7000: picture((0, 0, 9, 9), [frame_rect(0, 0, 9, 9), line(2, 4, 6, 4), line(4, 2, 4, 6)]),
    7001: picture((0, 0, 9, 9), [pen_pat(GRAY), frame_rect(0, 0, 9, 9), line(2, 4, 6, 4),
                                 line(4, 2, 4, 6)]),
    # The palette button: its frame is the button's size.
    29505: picture(TOOL, [frame_rect(*TOOL)]),
    # The tools of the test palette, 300 onward.
    300: picture(TOOL, [pen_size(2, 2), line(18, 5, 5, 18)]),
    301: picture(TOOL, [frame_rect(6, 4, 18, 20)]),
    302: picture(TOOL, [paint_rect(6, 4, 18, 20)]),
    303: picture(TOOL, [frame_oval(5, 5, 19, 19)]),
    304: picture(TOOL, [paint_oval(5, 5, 19, 19)]),
    305: picture(TOOL, [poly([(18, 4), (18, 20), (5, 12), (18, 4)], paint=False)]),
    306: picture(TOOL, [pen_size(2, 2), line(5, 5, 18, 18), line(5, 18, 18, 5)]),
    307: picture(TOOL, [line(8, 4, 8, 20), line(15, 4, 15, 20)]),
    308: picture(TOOL, [pen_pat(GRAY), paint_rect(5, 5, 19, 19)]),
    309: picture(TOOL, [frame_rect(5, 5, 19, 19), line(5, 5, 19, 19)]),
}

OUT.mkdir(parents=True, exist_ok=True)
for pid, data in pictures.items():
    (OUT / f"pict_{pid}.bin").write_bytes(data)
