#!/usr/bin/env python3
"""Writes the rulers of the line-type dialog into resources/pictures/ (run
from the repository root; the files are committed, the build only reads
them): 159 metric, a tick every millimetre at 5 pixels per millimetre from
x = 9, numbered every centimetre; 131 imperial, a tick every sixteenth of an
inch at 160 pixels per inch from x = 7, numbered every inch. Both are 380 by
24 pixels, the size of the dash editor they sit above."""
import struct
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "resources" / "pictures"
WIDTH, HEIGHT = 380, 24


def rect(t, l, b, r):
    return struct.pack(">4h", t, l, b, r)


def picture(frame, ops):
    body = bytes([0x11, 0x01])                                    # version 1
    body += bytes([0x01]) + struct.pack(">h", 10) + rect(*frame)  # clip
    body += b"".join(ops) + bytes([0xFF])
    data = rect(*frame) + body
    return struct.pack(">H", (len(data) + 2) & 0xFFFF) + data


def line(x, y0, y1):
    return bytes([0x20]) + struct.pack(">4h", y0, x, y1, x)


def text(x, y, s):
    raw = s.encode("ascii")
    return bytes([0x28]) + struct.pack(">2h", y, x) + bytes([len(raw)]) + raw


def ruler(x0, step, count, tick, label):
    ops = [bytes([0x03]) + struct.pack(">h", 1), bytes([0x0D]) + struct.pack(">h", 9)]
    ops.append(bytes([0x20]) + struct.pack(">4h", HEIGHT - 1, 0, HEIGHT - 1, WIDTH - 1))
    for i in range(count + 1):
        x = x0 + i * step
        if x >= WIDTH:
            break
        length = tick(i)
        ops.append(line(x, HEIGHT - 1 - length, HEIGHT - 1))
        name = label(i)
        if name and x + 2 + 6 * len(name) < WIDTH:
            ops.append(text(x + 2, 10, name))
    return picture((0, 0, HEIGHT, WIDTH), ops)


pictures = {
    159: ruler(9, 5, 80, lambda i: 12 if i % 10 == 0 else 8 if i % 5 == 0 else 4,
               lambda i: "%d" % (i // 10) if i % 10 == 0 else ""),
    131: ruler(7, 10, 40, lambda i: 12 if i % 16 == 0 else 9 if i % 8 == 0 else 6 if i % 4 == 0 else 3,
               lambda i: "%d\"" % (i // 16) if i % 16 == 0 else ""),
}

OUT.mkdir(parents=True, exist_ok=True)
for number, data in pictures.items():
    (OUT / f"pict_{number}.bin").write_bytes(data)
