#!/usr/bin/env python3
"""Writes the small version 1 pictures of the floating windows into
resources/pictures/ (run from the repository root; the files are committed,
the build only reads them): the lock of a layer with a password (133), the
current-layer mark (196) and the mark of visible and locked layers (197) of
the layers palette, and the align window's buttons (2901 to 2908 along the
vertical, 2911 to 2918 along the horizontal: unchanged, align the first
edges, the centres, the last edges, distribute the gaps, the first edges,
the centres, the last edges)."""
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



# The align buttons, 20 by 20: three bars of different lengths (their
# position along the row shows the operation) and a guide line.
def align_ops(code):
    bars = [(3, 6), (9, 10), (15, 4)]  # (position across, length)
    ops = []
    if code == 0:  # unchanged: the bars where they are
        for (p, n), off in zip(bars, (2, 6, 10)):
            ops.append(paint_rect(off, p, off + n, p + 3))
        return ops
    if code <= 3:
        for p, n in bars:
            top = {1: 2, 2: 10 - n // 2, 3: 18 - n}[code]
            ops.append(paint_rect(top, p, top + n, p + 3))
        guide = {1: 1, 2: 10, 3: 18}[code]
        ops.append(line((guide, 0), (guide, 19)))
        return ops
    # distribute: evenly spaced bars, the guides at the keys
    for (p, n), top in zip(bars, (2, 8, 14)):
        ops.append(paint_rect(top, p, top + 4, p + 3))
    for g in ((2, 8, 14) if code in (4, 5) else (4, 10, 16) if code == 6 else (6, 12, 18)):
        ops.append(line((g, 0), (g, 1)))
    return ops


def transpose(ops):
    out = []
    for op in ops:
        if op[0] == 0x31:
            t, l, b, r = struct.unpack(">4h", op[1:9])
            out.append(paint_rect(l, t, r, b))
        elif op[0] == 0x20:
            v0, h0, v1, h1 = struct.unpack(">4h", op[1:9])
            out.append(line((h0, v0), (h1, v1)))
    return out


for code in range(8):
    ops = align_ops(code)
    pictures[2901 + code] = picture((0, 0, 20, 20), ops)
    pictures[2911 + code] = picture((0, 0, 20, 20), transpose(ops))

OUT.mkdir(parents=True, exist_ok=True)
for number, data in pictures.items():
    (OUT / f"pict_{number}.bin").write_bytes(data)
