#!/usr/bin/env python3
"""Ink overlap of two renderings of one drawing.

usage: ink_overlap.py OURS PEER [--box N] [--reach R] [--threshold T]

Both images are cut to their ink (ImageMagick's -trim on a white
background), scaled to the same N x N box and made grey; a pixel darker
than T (0..255) is ink. The figures printed are the share of our ink that
lies within R pixels of the peer's ink, and the share of the peer's ink
within R pixels of ours (line widths and anti-aliasing differ from one
renderer to another, hence the reach). The exit status is 0 when the
first share is at least --min (90 by default), 1 when it is below, 2 when
an image cannot be read.
"""
import argparse
import subprocess
import sys


def ink(path, box, threshold):
    """The image as rows of booleans (True = ink), box x box."""
    try:
        pgm = subprocess.run(
            ["convert", path, "-background", "white", "-alpha", "remove", "-alpha", "off",
             "-colorspace", "Gray", "-fuzz", "10%", "-trim", "+repage",
             "-resize", f"{box}x{box}!", "-depth", "8", "pgm:-"],
            check=True, capture_output=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        raise RuntimeError(f"{path}: {e}") from e
    # Binary PGM: P5, width, height, maximum, then the bytes.
    fields = []
    at = 0
    while len(fields) < 4:
        while pgm[at:at + 1].isspace():
            at += 1
        if pgm[at:at + 1] == b"#":
            at = pgm.index(b"\n", at) + 1
            continue
        end = at
        while not pgm[end:end + 1].isspace():
            end += 1
        fields.append(pgm[at:end])
        at = end
    at += 1
    if fields[0] != b"P5":
        raise RuntimeError(f"{path}: not a grey image")
    width, height = int(fields[1]), int(fields[2])
    data = pgm[at:at + width * height]
    return [[data[y * width + x] < threshold for x in range(width)] for y in range(height)]


def near(mask, reach):
    """Every pixel within `reach` (a square) of an ink pixel of `mask`."""
    h, w = len(mask), len(mask[0])
    rows = []
    for y in range(h):
        row = mask[y]
        out = [False] * w
        for x in range(w):
            if row[x]:
                for k in range(max(0, x - reach), min(w, x + reach + 1)):
                    out[k] = True
        rows.append(out)
    cols = [[False] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if rows[y][x]:
                for k in range(max(0, y - reach), min(h, y + reach + 1)):
                    cols[k][x] = True
    return cols


def share(a, b_near):
    total = hit = 0
    for ra, rb in zip(a, b_near):
        for pa, pb in zip(ra, rb):
            if pa:
                total += 1
                hit += pb
    return 100.0 * hit / total if total else 0.0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("ours")
    p.add_argument("peer")
    p.add_argument("--box", type=int, default=300)
    p.add_argument("--reach", type=int, default=3)
    p.add_argument("--threshold", type=int, default=160)
    p.add_argument("--min", type=float, default=90.0)
    a = p.parse_args()
    try:
        ours = ink(a.ours, a.box, a.threshold)
        peer = ink(a.peer, a.box, a.threshold)
    except RuntimeError as e:
        print(e, file=sys.stderr)
        return 2
    ours_in_peer = share(ours, near(peer, a.reach))
    peer_in_ours = share(peer, near(ours, a.reach))
    print(f"{ours_in_peer:.1f} {peer_in_ours:.1f}")
    return 0 if ours_in_peer >= a.min else 1


if __name__ == "__main__":
    sys.exit(main())
