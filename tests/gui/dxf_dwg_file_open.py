"""File > Open of DXF and DWG: a user opens DWG and DXF files through the Open
dialog's Files of type list, saves one as DXF and as DWG and opens both
again the same way, and is told why a damaged DXF was not imported while
the drawing open before stays in front."""

import time

from driver import AREA, Session, colour_pixels, strokes_box
from dxf_common import DWG, DXF, MIDDLE, entities_of

s = Session("dxf_dwg_file_open")

# File > Open of DWG and DXF files, each in a fresh run with no drawing
# open: in the Open dialog (Ctrl+O) the Files of type list set to DWG
# (*.DWG), the file's name typed, Return, then the import dialog's OK
# (Return) open triple_circles.dwg in a new window with its three circles.
# Saved from there with Save As as DXF and as DWG, each file opened again
# by File > Open (DXF (*.DXF), DWG (*.DWG)) shows the circles (their
# polyface meshes, the caps' edges drawn too), and saved once more as DXF
# holds the three meshes. A DXF of every kind opened by File > Open shows
# its hatch and lines.
# The dialog has the drawing preview's frame below its list of types.
OPEN_LIST = (660, 486)  # the Open dialog's Files of type list
OPEN_DWG = ((600, 513), (560, 539), OPEN_LIST)
OPEN_DXF = ((600, 521), (560, 555), OPEN_LIST)


def open_as(name, kind, label, zoom_outs=2):
    """A fresh run, then File > Open (Ctrl+O): the kind chosen, the name
    typed in the File name field, Return; the import dialog's OK. Answers
    the shot of the opened drawing zoomed out (F8)."""
    s.stop()
    s.start(bars=False)
    s.key("ctrl+o")
    time.sleep(0.8)
    s.choose_from_list(*kind)
    s.click(600, 458)  # File name
    s.name_file(name)
    s.shot(f"open-{label}-chosen", 0.3)
    s.key("Return")
    s.shot(f"open-{label}-import-dialog", 1.5)
    s.key("Return")
    time.sleep(2)
    for _ in range(zoom_outs):
        s.key("F8")
    return s.shot(f"open-{label}-opened", 2)


# The title bar of the front drawing window, maximised under the menu bar.
TITLE_BAR = "1280x14+0+26"


def new_window_with_circles(shot):
    """Whether a drawing window, the only one of a run that had none, stands
    maximised in front (its title bar across the frame) and the circles'
    strokes span it."""
    title = colour_pixels(shot, TITLE_BAR, "000080")
    c = strokes_box(shot, AREA) or (0, 0, 0, 0)
    return (title > 12000 and c[0] >= 300 and c[1] >= 450,
            f"{title} title bar pixels; circle strokes {c[0]} x {c[1]}")


def meshes_in(name):
    written = entities_of(s, name)
    return written.count("POLYLINE") if written is not None else None


def save_as_dxf(name):
    s.save_as(name, kind=DXF)
    s.key("Return")
    s.shot(f"save-{name}-version", 1)
    s.key("Return")
    time.sleep(1.5)


s.copy_in(s.fixture("exchange/fixtures/dwg/triple_circles.dwg"), "triple_circles.dwg")
ok, detail = new_window_with_circles(open_as("triple_circles.dwg", OPEN_DWG, "dwg"))
s.check("File > Open with DWG (*.DWG) opens triple_circles.dwg in a new window with its circles",
        ok, detail)
save_as_dxf("open-saved.dxf")
s.save_as("open-saved.dwg", kind=DWG)
s.key("Return")
s.shot("open-saved-dwg-export-dialog", 1)
s.key("Return")
time.sleep(2)
n = meshes_in("open-saved.dxf")
dwg = s.drawings / "open-saved.dwg"
s.check("the opened DWG saved as DXF holds three meshes, and as a DWG 2000 file",
        n == 3 and dwg.exists() and dwg.read_bytes()[:6] == b"AC1015",
        f"{n} meshes; files: {s.files()}")
for name, kind, label in (("open-saved.dxf", OPEN_DXF, "saved-dxf"),
                          ("open-saved.dwg", OPEN_DWG, "saved-dwg")):
    ok, detail = new_window_with_circles(open_as(name, kind, label))
    again = f"again-{label}.dxf"
    save_as_dxf(again)
    n = meshes_in(again)
    s.check(f"{name} opened again by File > Open shows the circles in a new window, and saved as "
            "DXF holds three meshes", ok and n == 3, f"{detail}; {n} meshes")
s.copy_in(s.fixture("exchange/fixtures/every_kind.dxf"), "kinds-open.dxf")
shot = open_as("kinds-open.dxf", OPEN_DXF, "kinds", 3)
cyan = colour_pixels(shot, AREA, "00ffff")
green = colour_pixels(shot, AREA, "00ff00")
s.check("File > Open with DXF (*.DXF) opens a DXF with its hatch and lines", cyan > 500 and green > 50,
        f"cyan {cyan}, green {green}")

# A file that is no DXF chosen in File > Open while that drawing is open:
# the import dialog's OK, then the import's message (an alert), dismissed
# with Return. No question about saving the import's new drawing follows,
# and the drawing open before stays in front with its hatch.
(s.drawings / "damaged.dxf").write_text("this is no drawing\n")
s.key("ctrl+o")
time.sleep(0.8)
s.choose_from_list(*OPEN_DXF)
s.click(600, 458)  # File name
s.name_file("damaged.dxf")
s.key("Return")
s.shot("damaged-import-dialog", 1.5)
s.key("Return")
told, _ = s.measure_until("damaged-told", lambda shot: colour_pixels(shot, MIDDLE, "000080"),
                          lambda n: n > 3000)
s.key("Return")
after = s.shot("damaged-dismissed", 1.5)
left = colour_pixels(after, MIDDLE, "000080")
cyan_after = colour_pixels(after, AREA, "00ffff")
s.check("File > Open of a damaged DXF tells why it was not imported, asks nothing more, and the "
        "open drawing stays in front", told > 3000 and left < told - 3000 and cyan_after > 500,
        f"{told} caption pixels told, {left} once dismissed; cyan {cyan_after}")

s.finish()
