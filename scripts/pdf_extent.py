#!/usr/bin/python3
"""Whether a PDF that LibreCAD's dxf2pdf made of a DXF file, fitted to its
page (-a), shows the drawing's whole extent.

    pdf_extent.py DRAWING.dxf DRAWING.pdf

The extent of model space is ezdxf's (x and y); the PDF's page is rendered
1000 pixels wide or high and its ink cut to a box. Fitted, the drawing is
scaled by the smaller of the page's width over the extent's and its height
over the extent's: the ink's box must have the size the extent takes at that
scale, within 3 % of the page and 3 pixels (line widths, the curves' last
chords). Prints "extent W x H, ink w x h of page pw x ph" and exits 1 when
the page has no ink or the box is not the extent's, 2 when the drawing has
no finite extent (nothing, or unbounded lines only)."""
import subprocess
import sys
import tempfile
from pathlib import Path

import ezdxf
from ezdxf import bbox


def page_pixels(pdf, folder):
    """The first page as rows of grey values (0 black, 255 white)."""
    out = Path(folder) / "page"
    subprocess.run(["pdftoppm", "-scale-to", "1000", "-gray", "-singlefile", pdf, str(out)],
                   check=True, capture_output=True)
    data = (Path(folder) / "page.pgm").read_bytes()
    # P5: magic, width, height, maximum value, one whitespace, the bytes.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:]
    return width, height, [pixels[y * width:(y + 1) * width] for y in range(height)]


def ink_box(width, rows):
    """The box (left, top, right, bottom) of the pixels darker than light
    grey; None when there are none."""
    left, top, right, bottom = width, len(rows), -1, -1
    for y, row in enumerate(rows):
        dark = [x for x in range(width) if row[x] < 200]
        if dark:
            left, right = min(left, dark[0]), max(right, dark[-1])
            top, bottom = min(top, y), max(bottom, y)
    return None if right < 0 else (left, top, right, bottom)


def main():
    dxf, pdf = sys.argv[1:3]
    extent = bbox.extents(ezdxf.readfile(dxf).modelspace())
    with tempfile.TemporaryDirectory() as folder:
        pw, ph, rows = page_pixels(pdf, folder)
    box = ink_box(pw, rows)
    if not extent.has_data:
        # Only unbounded lines (RAY, XLINE) or nothing: no extent to cover.
        print(f"no finite extent, {'ink' if box else 'no ink'} on page {pw} x {ph}")
        return 2
    ew, eh = extent.size.x, extent.size.y
    if box is None:
        print(f"extent {ew:g} x {eh:g}, no ink on page {pw} x {ph}")
        return 1
    iw, ih = box[2] - box[0] + 1, box[3] - box[1] + 1
    print(f"extent {ew:g} x {eh:g}, ink {iw} x {ih} of page {pw} x {ph}")
    scale = min(pw / ew if ew > 0 else float("inf"), ph / eh if eh > 0 else float("inf"))
    ok = (abs(iw - ew * scale) <= 0.03 * pw + 3) and (abs(ih - eh * scale) <= 0.03 * ph + 3)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
