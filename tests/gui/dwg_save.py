"""DWG: a user opens a DWG from the command line with its circles, saves it as
DWG in the 2000, R14, R13 and R12 releases and opens those again, saves it
as DXF with its thick circles as three meshes, and opens a DWG of rays and
is told they were left out."""

import time

from driver import Session, colour_pixels, strokes_box
from dxf_common import DWG, MIDDLE, entities_of, resave_as_dxf

s = Session("dwg_save")

# DWG drawings, in a fresh run with the bars shown: a DWG 2000 file given on
# the command line opens once the import dialog's OK is pressed (Return) and
# shows its three circles; File > Save As with DWG (*.DWG) chosen in the
# Files of type list, Return and the export dialog's OK write a DWG 2000
# file.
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

# The same drawing saved as DWG in the R14, R13 and R12 releases, each chosen in
# the export dialog's Version pop-up, and each file opened again in a fresh
# run with its three circles.
# With the bars shown the dialog stands 22 pixels lower than above.
DWG_VERSION_POPUP = (705, 380)
DWG_VERSIONS = {"AC1014": (705, 436), "AC1012": (705, 418), "AC1009": (705, 400)}
for version in DWG_VERSIONS:
    name = f"saved-{version}.dwg"
    s.save_as(name, kind=DWG)
    s.key("Return")
    time.sleep(1)
    s.click(*DWG_VERSION_POPUP)
    s.shot(f"dwg-version-list-{version}", 0.5)
    s.click(*DWG_VERSIONS[version])
    s.shot(f"dwg-export-dialog-{version}", 0.5)
    s.key("Return")
    s.wait_for_file(name)
    time.sleep(1)
    path = s.drawings / name
    s.check(f"Version {version} chosen in the export dialog writes a DWG file of that release",
            path.exists() and path.read_bytes()[:6] == version.encode(),
            f"{path.read_bytes()[:6] if path.exists() else 'no file'}")
for version in DWG_VERSIONS:
    s.stop()
    s.start(f"saved-{version}.dwg")
    time.sleep(2)
    s.key("Return")
    time.sleep(2)
    s.key("F8")
    s.key("F8")
    c = strokes_box(s.shot(f"dwg-{version}-reopened", 2), "1180x840+75+95") or (0, 0, 0, 0)
    s.check(f"the {version} DWG opens again with its circles", c[0] >= 300 and c[1] >= 450,
            f"circle strokes {c[0]} x {c[1]}")

# A DWG of rays and construction lines, in a fresh run: given on the command
# line, it opens once the import dialog's OK is pressed (Return), and an
# alert names what no element was made of (the 5 rays and 3 construction
# lines); Return dismisses it.
s.stop()
s.copy_in(s.fixture("exchange/fixtures/dwg/5rays_3xlines.dwg"), "rays.dwg")
s.start("rays.dwg", bars=False)
time.sleep(2)
s.key("Return")
time.sleep(2)
told = s.shot("rays-opened", 1)
caption = colour_pixels(told, MIDDLE, "000080")
s.key("Return")
after = colour_pixels(s.shot("rays-alert-dismissed", 1), MIDDLE, "000080")
s.check("opening a DWG of rays and construction lines names them in an alert",
        caption > 3000 and after < caption - 3000,
        f"{caption} caption pixels in the middle, {after} once dismissed")

# The DWG opened again in a fresh run and saved as DXF: its three thick
# circles (3D elements only) are three polyface meshes in the saved file's
# ENTITIES section.
resave_as_dxf(s, "circles.dwg", "circles.dxf")
written = entities_of(s, "circles.dxf")
meshes = written.count("POLYLINE") if written is not None else None
s.check("a DWG of thick circles saved as DXF holds its three meshes", meshes == 3,
        f"{meshes if meshes is not None else 'no file'} polyface meshes")

s.finish()
