#!/usr/bin/env python3
"""Writes the pictures of the tool palettes, the browser's action pop-up and
the palette command list's extra entry into resources/pictures/ (run from
the repository root; the files are committed, the build only reads them).
Each tool gets a small 24 x 24 line drawing of what it makes."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_menu_pictures import (OUT, GRAY, picture, frame_rect, paint_rect,  # noqa: E402
                                frame_oval, paint_oval, line, pen_size, pen_pat, poly)

T = (0, 0, 24, 24)
BLACK = bytes([0xFF] * 8)


def arrow(v, h):
    return poly([(v, h), (v + 10, h + 3), (v + 6, h + 5), (v + 10, h + 9), (v + 9, h + 10),
                 (v + 5, h + 6), (v + 3, h + 10), (v, h)])


def text_mark():
    return [pen_size(2, 2), line(5, 6, 5, 17), line(5, 11, 19, 11)]


def dim(kind):
    base = [line(17, 4, 17, 20), line(13, 4, 20, 4), line(13, 20, 20, 20)]
    extra = {
        0: [line(8, 4, 8, 20)],
        1: [line(6, 4, 6, 12), line(10, 4, 10, 20)],
        2: [poly([(17, 4), (15, 8), (19, 8), (17, 4)])],
        3: [poly([(17, 4), (15, 8), (19, 8), (17, 4)]), poly([(17, 20), (15, 16), (19, 16), (17, 20)])],
        4: [line(19, 4, 6, 18), line(19, 4, 19, 20)],
        5: [line(6, 4, 14, 14), line(6, 4, 6, 12)],
    }[kind]
    return base + extra


pictures = {
    # Selection: the arrow and the frame of a selection by area.
    310: [arrow(5, 7)],
    311: [arrow(5, 7), pen_pat(GRAY), frame_rect(3, 3, 21, 21)],
    # Zoom and pan.
    29500: [frame_oval(4, 4, 16, 16), pen_size(2, 2), line(15, 15, 20, 20)],
    29501: [line(4, 12, 20, 12), line(12, 4, 12, 20), poly([(4, 12), (7, 9), (7, 15), (4, 12)])],
    # Line.
    325: [pen_size(2, 2), line(19, 4, 4, 19)],
    # Rectangles: two corners, centre and corner, rounded, free.
    18694: [frame_rect(6, 4, 18, 20)],
    18695: [frame_rect(6, 4, 18, 20), line(11, 11, 13, 13)],
    18696: [frame_rect(6, 4, 18, 20), paint_rect(5, 3, 8, 6)],
    18697: [frame_rect(6, 4, 18, 20), paint_rect(16, 18, 19, 21)],
    18698: [poly([(6, 4), (4, 16), (18, 20), (20, 8), (6, 4)], paint=False)],
    # Polyline and parallel polyline.
    24484: [poly([(19, 3), (5, 8), (16, 14), (5, 20)], paint=False)],
    24485: [poly([(19, 3), (5, 8), (16, 14), (5, 20)], paint=False),
            poly([(21, 6), (9, 9), (19, 16), (9, 22)], paint=False)],
    # Arcs: three points, centre, free oval arc.
    170: [poly([(18, 4), (8, 7), (6, 14), (10, 20)], paint=False)],
    171: [poly([(18, 4), (8, 7), (6, 14), (10, 20)], paint=False), line(12, 12, 13, 13)],
    172: [poly([(18, 3), (10, 5), (7, 12), (8, 20)], paint=False), paint_rect(17, 2, 20, 5)],
    # Circles, each with its own construction: the oval in the rectangle of
    # two corners (the corners marked), the oval from its centre and a corner
    # of its rectangle, the circle from its centre through a point, the
    # circle through three points; then the free oval with its two axes.
    2707: [pen_pat(GRAY), frame_rect(4, 4, 20, 20), pen_pat(BLACK), frame_oval(4, 4, 20, 20),
           paint_rect(2, 2, 6, 6), paint_rect(18, 18, 22, 22)],
    2708: [pen_pat(GRAY), frame_rect(4, 4, 20, 20), pen_pat(BLACK), frame_oval(4, 4, 20, 20),
           paint_rect(10, 10, 14, 14), line(12, 12, 19, 19), paint_rect(18, 18, 22, 22)],
    2709: [frame_oval(4, 4, 20, 20), paint_rect(10, 10, 14, 14), line(12, 12, 12, 19),
           paint_rect(10, 18, 14, 22)],
    2710: [frame_oval(4, 4, 20, 20), paint_rect(2, 10, 6, 14), paint_rect(17, 4, 21, 8),
           paint_rect(17, 16, 21, 20)],
    2711: [frame_oval(7, 2, 17, 22), pen_pat(GRAY), line(12, 2, 12, 21), line(7, 12, 16, 12)],
    # Regular polygons by vertex and by side.
    16799: [poly([(3, 12), (8, 21), (17, 21), (21, 12), (17, 3), (8, 3), (3, 12)], paint=False)],
    16800: [poly([(3, 12), (8, 21), (17, 21), (21, 12), (17, 3), (8, 3), (3, 12)], paint=False),
            line(12, 12, 19, 16)],
    # B-spline, 2D symbol library.
    24486: [poly([(19, 3), (12, 5), (9, 12), (12, 18), (6, 21)], paint=False), pen_pat(GRAY),
            line(19, 3, 5, 9), line(5, 9, 19, 20)],
    11836: [frame_rect(4, 4, 12, 12), frame_rect(12, 12, 20, 20), frame_oval(4, 12, 12, 20)],
    # Text and one-line text.
    29787: text_mark() + [line(19, 14, 19, 22)],
    29788: text_mark(),
    # Dimensions.
    19718: dim(0), 19719: dim(1), 19720: dim(2), 19721: dim(3), 19722: dim(4), 19723: dim(5),
    # Walk-through and light sources.
    24487: [frame_oval(3, 8, 9, 14), line(9, 11, 15, 11), line(15, 11, 21, 7), line(15, 11, 21, 15)],
    29449: [frame_oval(4, 7, 14, 17), line(14, 9, 19, 9), line(14, 15, 19, 15), line(19, 9, 19, 15)],
    29450: [paint_oval(4, 7, 14, 17), line(14, 9, 19, 9), line(14, 15, 19, 15)],
    # 3D display: horizontal, vertical and combined orbits; zoom in and out.
    16109: [frame_oval(8, 3, 16, 21), poly([(12, 21), (9, 18), (15, 18), (12, 21)])],
    8198: [frame_oval(3, 8, 21, 16), poly([(21, 12), (18, 9), (18, 15), (21, 12)])],
    31579: [frame_oval(8, 3, 16, 21), frame_oval(3, 8, 21, 16)],
    4019: [frame_oval(4, 4, 16, 16), line(10, 7, 10, 13), line(7, 10, 13, 10), line(15, 15, 20, 20)],
    4020: [frame_oval(4, 4, 16, 16), line(10, 7, 10, 13), line(15, 15, 20, 20)],
    # The extra entry of the palette command list, and the browser's action
    # pop-up.
    180: [frame_rect(4, 4, 20, 20), line(8, 8, 16, 16), line(8, 16, 16, 8)],
    6000: [line(6, 4, 6, 20), line(12, 4, 12, 20), line(18, 4, 18, 20)],
}

for pid, ops in pictures.items():
    (OUT / f"pict_{pid}.bin").write_bytes(picture(T, ops))
