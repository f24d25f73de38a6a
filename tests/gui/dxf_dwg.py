"""DXF and DWG: a user saves a drawing with a text as DXF through the version
dialog and opens it again; opens DXF and DWG files from the command line and
imports one into a new drawing; saves a DWG; saves opened DXF and DWG files
again as DXF, keeping their entities."""

import time

from driver import Session, colour_pixels, light_pixels, strokes_box

s = Session("dxf_dwg")
DXF = ((600, 600), (554, 616))  # DXF (*.DXF) in the Files of type list
DWG = ((600, 590), (554, 600))  # DWG (*.DWG)


def entities_of(name):
    """The entity names of a DXF file's ENTITIES section (vertices and
    sequence ends left out); None when there is no such file."""
    path = s.drawings / name
    if not path.exists():
        return None
    lines = [line.strip() for line in path.read_text(errors="replace").splitlines()]
    names, inside = [], False
    for code, value in zip(lines[0::2], lines[1::2]):
        if code == "2" and value == "ENTITIES":
            inside = True
        elif inside and code == "0" and value == "ENDSEC":
            break
        elif inside and code == "0" and value not in ("VERTEX", "SEQEND"):
            names.append(value)
    return names


# Save As to DXF: a one-line text drawn; the kind chosen in the Files of type
# list, the Save As dialog's Return, then the version dialog's OK (Return,
# AC1015 in inches as it comes up) writes the drawing as a DXF file; a
# fresh run opens that file again (the import dialog's Return) and shows
# the text.
s.start(bars=False)
s.new_drawing()
s.menu((178, 10), (250, 512))  # Draw > One-Line Text
s.click(400, 500)
s.click(700, 500)
s.x("type", "--delay", 60, "Orbidraft")
s.key("KP_Enter")
s.save_as("saved.dxf", kind=DXF)
s.shot("dxf-chosen")
s.key("Return")
s.shot("dxf-version-dialog", 1)
s.key("Return")
time.sleep(1.5)
s.shot("dxf-saved", 1)
saved = s.drawings / "saved.dxf"
text = saved.read_text(errors="replace") if saved.exists() else ""
s.check("Save As to DXF through the version dialog writes an AC1015 file with the text",
        "AC1015" in text and "TEXT" in text, f"files: {s.files()}")
s.stop()
s.start("saved.dxf", bars=False)
time.sleep(2)
s.shot("dxf-reopen-dialog")
s.key("Return")
time.sleep(2)
# View > Zoom > Fit Drawing brings the text into the window.
s.click(90, 9)
s.move(100, 228, 0.1)
s.move(110, 228, 0.5)
s.move(380, 228, 0.2)
s.click(380, 282)
time.sleep(1.5)
s.move(900, 800)
n = light_pixels(s.shot("dxf-reopened", 2), "1260x920+8+48")
s.check("the saved DXF file opens again with its text", n > 5000, f"{n} light pixels in the drawing")

# DXF drawings, in a fresh run: a DXF given on the command line opens as a
# drawing once the import dialog's OK is pressed (Return); three Zoom Outs
# show its cyan hatch with a hole and its green lines. A new drawing then
# takes a DXF through File > Import...: its name, Return, the dialog's OK;
# two Zoom Outs show the pattern hatch's white lines in the front window.
s.stop()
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

# DWG drawings, in a fresh run with the bars shown: a DWG 2000 file given on
# the command line opens once the import dialog's OK is pressed (Return) and
# shows its three circles; File > Save As with DWG (*.DWG) chosen in the
# Files of type list, Return and the export dialog's OK write a DWG 2000
# file.
s.stop()
s.copy_in(s.fixture("exchange/fixtures/dwg/triple_circles.dwg"), "circles.dwg")
s.start("circles.dwg")
time.sleep(2)
s.shot("dwg-open-dialog")
s.key("Return")
time.sleep(2)
s.key("F8")
s.key("F8")
# The drawing area without the tool palette and the scroll bars.
c = strokes_box(s.shot("dwg-opened", 2), "1180x840+75+95") or (0, 0, 0, 0)
s.check("a DWG on the command line opens with its circles", c[0] >= 300 and c[1] >= 450,
        f"circle strokes {c[0]} x {c[1]}")
s.save_as("saved.dwg", kind=DWG)
s.shot("dwg-chosen")
s.key("Return")
s.shot("dwg-export-dialog", 1)
s.key("Return")
time.sleep(2)
s.shot("dwg-saved", 1)
dwg = s.drawings / "saved.dwg"
s.check("Save As to DWG writes a DWG 2000 file", dwg.exists() and dwg.read_bytes()[:6] == b"AC1015",
        f"files: {s.files()}")


# DWG and DXF files opened and saved again as DXF, each in a fresh run: the
# file given on the command line opens once the import dialog's OK is
# pressed (Return); Save As with the DXF kind and the version dialog's OK
# writes it. The saved file's ENTITIES section holds what the drawing
# showed: the fixture's line, circle, arc and texts (its 3D face as a
# polyface mesh), and the DWG's three thick circles (3D elements only) as
# three polyface meshes.
def resave_as_dxf(source, name):
    s.stop()
    s.start(source)
    time.sleep(2)
    s.key("Return")
    time.sleep(2)
    s.shot(f"resave-opened-{source.split('.')[0]}")
    s.save_as(name, kind=DXF)
    s.key("Return")
    s.shot(f"resave-version-{source.split('.')[0]}", 1)
    s.key("Return")
    time.sleep(1.5)


s.copy_in(s.fixture("exchange/fixtures/every_kind.dxf"), "kinds.dxf")
resave_as_dxf("kinds.dxf", "kinds-again.dxf")
written = entities_of("kinds-again.dxf")
wanted = ("LINE", "CIRCLE", "ARC", "ELLIPSE", "TEXT", "MTEXT", "HATCH", "POLYLINE")
s.check("a DXF opened and saved again as DXF keeps its entities",
        written is not None and all(k in written for k in wanted),
        f"written: {sorted(set(written)) if written is not None else 'no file'}")
resave_as_dxf("circles.dwg", "circles.dxf")
written = entities_of("circles.dxf")
meshes = written.count("POLYLINE") if written is not None else None
s.check("a DWG of thick circles saved as DXF holds its three meshes", meshes == 3,
        f"{meshes if meshes is not None else 'no file'} polyface meshes")

s.finish()
