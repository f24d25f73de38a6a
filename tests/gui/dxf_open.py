"""Opening DXF: a user opens a DXF from the command line with its hatch and
lines, imports one into a new drawing, and saves opened DXF files again as
DXF, keeping their entities and a 3D polyline's heights."""

import time

from driver import Session, colour_pixels
from dxf_common import entities_of, entity_groups, resave_as_dxf

s = Session("dxf_open")

# DXF drawings, in a fresh run: a DXF given on the command line opens as a
# drawing once the import dialog's OK is pressed (Return); three Zoom Outs
# show its cyan hatch with a hole and its green lines. A new drawing then
# takes a DXF through File > Import...: its name, Return, the dialog's OK;
# two Zoom Outs show the pattern hatch's white lines in the front window.
s.copy_in(s.fixture("exchange/fixtures/every_kind.dxf"), "plan.dxf")
s.copy_in(s.fixture("exchange/fixtures/hatch_mline.dxf"), "walls.dxf")
s.start("plan.dxf", bars=False)
time.sleep(2)
s.shot("dxf-open-dialog")
s.key("Return")
time.sleep(2)
s.key("F8")
s.key("F8")
s.key("F8")
shot = s.shot("dxf-opened", 2)
cyan = colour_pixels(shot, "1260x920+8+48", "00ffff")
green = colour_pixels(shot, "1260x920+8+48", "00ff00")
s.check("a DXF on the command line opens with its hatch and lines", cyan > 500 and green > 50,
        f"cyan {cyan}, green {green}")
s.new_drawing(1.5)
empty = s.shot("dxf-new-drawing", 1)
s.import_file("walls.dxf")
time.sleep(1.5)
s.shot("dxf-import-dialog")
s.key("Return")
time.sleep(2)
s.key("F8")
s.key("F8")
white = colour_pixels(s.shot("dxf-imported", 2), "560x360+45+70", "ffffff")
before = colour_pixels(empty, "560x360+45+70", "ffffff")
s.check("File > Import brings a DXF's pattern hatch into the new drawing", white - before > 300,
        f"white pixels {before} -> {white}")

# A DXF opened from the command line and saved again as DXF, in a fresh
# run: the saved file's ENTITIES section holds what the drawing showed: the
# fixture's line, circle, arc and texts (its 3D face as a polyface mesh).
s.copy_in(s.fixture("exchange/fixtures/every_kind.dxf"), "kinds.dxf")
resave_as_dxf(s, "kinds.dxf", "kinds-again.dxf")
written = entities_of(s, "kinds-again.dxf")
wanted = ("LINE", "CIRCLE", "ARC", "ELLIPSE", "TEXT", "MTEXT", "HATCH", "POLYLINE")
s.check("a DXF opened and saved again as DXF keeps its entities",
        written is not None and all(k in written for k in wanted),
        f"written: {sorted(set(written)) if written is not None else 'no file'}")

# A DXF holding one 3D polyline that climbs from height 0 to 5, opened from
# the command line and saved again as DXF: the drawing keeps the heights, so
# the saved entity reaches 5 (the import scale dialog's unit both ways).
def heights_in(name):
    groups = entity_groups(s, name)
    return None if groups is None else [float(value) for code, value in groups if code == "30"]


POLYLINE_3D = ["0", "SECTION", "2", "ENTITIES", "0", "POLYLINE", "8", "0", "66", "1", "70", "8",
               "10", "0", "20", "0", "30", "0"]
for x, y, z in ((0, 0, 0), (4, 0, 2), (4, 3, 5)):
    POLYLINE_3D += ["0", "VERTEX", "8", "0", "70", "32", "10", str(x), "20", str(y), "30", str(z)]
POLYLINE_3D += ["0", "SEQEND", "8", "0", "0", "ENDSEC", "0", "EOF"]
(s.drawings / "climb.dxf").write_text("\n".join(POLYLINE_3D) + "\n")
resave_as_dxf(s, "climb.dxf", "climb-again.dxf")
heights = heights_in("climb-again.dxf")
s.check("a 3D polyline opened from a DXF keeps its heights when saved again",
        heights is not None and heights and max(heights) >= 4.99 and min(heights) <= 0.01,
        f"heights {sorted(set(heights))[:8] if heights else heights}")

s.finish()
