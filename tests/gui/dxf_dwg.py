"""DXF and DWG: a user saves a drawing with a text as DXF through the version
dialog and opens it again, and saves it with other units and versions chosen
in the dialog's pop-ups; opens a DWG of rays and is told they were left out; opens DXF and DWG files from the command line and
imports one into a new drawing; saves a DWG in the 2000, R14, R13 and R12 releases
and opens those again; saves opened DXF and DWG files
again as DXF, keeping their entities; opens DWG and DXF files with File >
Open, saves one as DXF and as DWG and opens both again with File > Open; is
asked before a small DXF of many arrays makes millions of copies, and sees a
DXF of one huge value refused."""

import time

from driver import AREA, Session, colour_pixels, light_pixels, strokes_box

s = Session("dxf_dwg")
DXF = ((600, 600), (554, 616))  # DXF (*.DXF) in the Files of type list
DWG = ((600, 590), (554, 600))  # DWG (*.DWG)


def entity_groups(name):
    """The (code, value) pairs of a DXF file's ENTITIES section; None when
    there is no such file."""
    path = s.drawings / name
    if not path.exists():
        return None
    lines = [line.strip() for line in path.read_text(errors="replace").splitlines()]
    groups, inside = [], False
    for code, value in zip(lines[0::2], lines[1::2]):
        if code == "2" and value == "ENTITIES":
            inside = True
        elif inside and code == "0" and value == "ENDSEC":
            break
        elif inside:
            groups.append((code, value))
    return groups


def entities_of(name):
    """The entity names of a DXF file's ENTITIES section (vertices and
    sequence ends left out); None when there is no such file."""
    groups = entity_groups(name)
    if groups is None:
        return None
    return [value for code, value in groups if code == "0" and value not in ("VERTEX", "SEQEND")]


def header_int(text, name):
    """The integer of a DXF header variable, or None."""
    lines = [line.strip() for line in text.splitlines()]
    for i in range(0, len(lines) - 3):
        if lines[i] == "9" and lines[i + 1] == name:
            try:
                return int(lines[i + 3])
            except ValueError:
                return None
    return None


def text_x(text):
    """The x of the first TEXT entity's insertion point, or None."""
    lines = [line.strip() for line in text.splitlines()]
    pairs = list(zip(lines[0::2], lines[1::2]))
    inside = False
    for code, value in pairs:
        if code == "0":
            inside = value == "TEXT"
        elif inside and code == "10":
            return float(value)
    return None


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
s.x("type", "--delay", 60, "Orbidraft {1}")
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
s.check("the DXF file names its unit, inches ($INSUNITS 1)", header_int(text, "$INSUNITS") == 1,
        f"$INSUNITS {header_int(text, '$INSUNITS')}")
# The text's braces are written escaped, so that readers take them as
# characters and not as a formatting group.
values = [line.strip() for line in text.splitlines() if line.strip().startswith("Orbidraft {")
          or line.strip().startswith("Orbidraft \\{")]
s.check("the text's braces are written escaped", values == ["Orbidraft \\{1\\}"], f"text values {values}")

# The export dialog's pop-ups set what their labels name: Save As to DXF
# again, the Units pop-up clicked and Centimetres chosen, the Version
# pop-up clicked and a version chosen, OK. With 2000 (AC1015) the file is
# an AC1015 file in centimetres ($INSUNITS 5), the text 2.54 times as far
# from the origin; with R14 (AC1014) an AC1014 file.
UNITS_POPUP, VERSION_POPUP = (705, 328), (705, 358)
CENTIMETRES = (705, 366)  # the Units list's second row
VERSIONS = {"AC1014": (705, 414), "AC1015": (705, 432), "AC1009": (705, 378)}  # the Version list's rows
inches_x = text_x(text)
for version, row in VERSIONS.items():
    name = f"saved-cm-{version}.dxf"
    s.save_as(name, kind=DXF)
    s.key("Return")
    time.sleep(1)
    s.click(*UNITS_POPUP)
    s.click(*CENTIMETRES)
    s.click(*VERSION_POPUP)
    s.click(*row)
    s.shot(f"dxf-version-dialog-cm-{version}", 0.5)
    s.key("Return")
    s.wait_for_file(name, 10)
    time.sleep(1)
    path = s.drawings / name
    cm = path.read_text(errors="replace") if path.exists() else ""
    x = text_x(cm)
    units = header_int(cm, "$INSUNITS")
    ratio = x / inches_x if x is not None and inches_x else None
    s.check(f"Units Centimetres and Version {version} chosen in the export dialog write an "
            f"{version} file in centimetres",
            version in cm and ratio is not None and abs(ratio - 2.54) < 0.01
            and units == (5 if version == "AC1015" else None),
            f"version {version in cm}, $INSUNITS {units}, text x {x} against {inches_x} in inches")
# The saved DXF files, the 2000 one and the R12 one, each open again in a
# fresh run with the text.
for name, label in (("saved.dxf", "dxf-reopened"), ("saved-cm-AC1009.dxf", "dxf-AC1009-reopened")):
    s.stop()
    s.start(name, bars=False)
    time.sleep(2)
    s.shot(f"{label}-dialog")
    s.key("Return")
    time.sleep(2)
    # View > Zoom > Fit Drawing brings the text into the window.
    s.click(90, 9)
    s.move(100, 228, 0.1)
    s.move(110, 228, 0.5)
    s.move(460, 228, 0.2)
    s.click(460, 282)
    time.sleep(1.5)
    s.move(900, 800)
    # Inside the drawing area, away from the scroll bars.
    n = light_pixels(s.shot(label, 2), "1200x860+20+60")
    s.check(f"the saved DXF file {name} opens again with its text", n > 5000,
            f"{n} light pixels in the drawing")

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
    s.wait_for_file(name, 10)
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
MIDDLE = "900x500+190+150"
caption = colour_pixels(told, MIDDLE, "000080")
s.key("Return")
after = colour_pixels(s.shot("rays-alert-dismissed", 1), MIDDLE, "000080")
s.check("opening a DWG of rays and construction lines names them in an alert",
        caption > 3000 and after < caption - 3000,
        f"{caption} caption pixels in the middle, {after} once dismissed")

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
    written = entities_of(name)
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
told = 0
for _ in range(20):
    told = colour_pixels(s.shot("damaged-told", 0.25), MIDDLE, "000080")
    if told > 3000:
        break
s.key("Return")
after = s.shot("damaged-dismissed", 1.5)
left = colour_pixels(after, MIDDLE, "000080")
cyan_after = colour_pixels(after, AREA, "00ffff")
s.check("File > Open of a damaged DXF tells why it was not imported, asks nothing more, and the "
        "open drawing stays in front", told > 3000 and left < told - 3000 and cyan_after > 500,
        f"{told} caption pixels told, {left} once dismissed; cyan {cyan_after}")

# Hostile files: File > Import of a 3 KB DXF whose 50 arrays of inserts ask
# for 4,992,800 copies asks first (an alert, its caption in the middle of
# the screen), and Cancel (Escape) leaves the new drawing empty. A DXF whose
# one text value is longer than any entity can use is refused with an alert
# instead of being read whole.
ALERT_BAND = "400x150+440+260"


def import_until_alert(name, shot):
    """File > Import of the file, the import options' OK, then screenshots
    until an alert's caption shows in the middle of the screen (about 20 s
    at most); answers its caption pixels."""
    s.import_file(name)
    time.sleep(1)
    s.key("Return")
    for _ in range(40):
        caption = colour_pixels(s.shot(shot, 0.25), ALERT_BAND, "000080")
        if caption > 2500:
            break
    return caption


NEW_WINDOW = "560x360+42+62"  # the new drawing window's content
s.copy_in(s.fixture("fixtures/fuzz/dxf_import/minserts_50_of_316x316.dxf"), "arrays.dxf")
s.new_drawing()
s.move(1000, 1010)
empty = s.shot("arrays-new-drawing", 1)
caption = import_until_alert("arrays.dxf", "arrays-asked")
s.check("File > Import of a DXF of arrays making millions of copies asks before making them",
        caption > 2500, f"{caption} caption pixels")
s.key("Escape")
s.move(1000, 1010)
cancelled = s.shot("arrays-cancelled", 1.5)
caption = colour_pixels(cancelled, ALERT_BAND, "000080")
# The import options' scale may move the grid; the copies would be lines.
lit = light_pixels(cancelled, NEW_WINDOW)
s.check("Cancel ends the import with nothing of the file drawn", caption < 500 and lit < 1000,
        f"{caption} caption pixels left; {lit} light pixels in the new drawing "
        f"({light_pixels(empty, NEW_WINDOW)} before the import)")
huge = s.drawings / "huge_value.dxf"
with open(huge, "wb") as out:
    out.write(b"0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\n")
    out.write(b"A" * ((1 << 20) + 1))
    out.write(b"\n0\nENDSEC\n0\nEOF\n")
s.new_drawing()
caption = import_until_alert("huge_value.dxf", "huge-value-refused")
s.check("File > Import of a DXF of one value longer than any entity can use is refused with an alert",
        caption > 2500, f"{caption} caption pixels")
s.key("Return")

# A DXF holding one 3D polyline that climbs from height 0 to 5, opened from
# the command line and saved again as DXF: the drawing keeps the heights, so
# the saved entity reaches 5 (the import scale dialog's unit both ways).
def heights_in(name):
    groups = entity_groups(name)
    return None if groups is None else [float(value) for code, value in groups if code == "30"]


POLYLINE_3D = ["0", "SECTION", "2", "ENTITIES", "0", "POLYLINE", "8", "0", "66", "1", "70", "8",
               "10", "0", "20", "0", "30", "0"]
for x, y, z in ((0, 0, 0), (4, 0, 2), (4, 3, 5)):
    POLYLINE_3D += ["0", "VERTEX", "8", "0", "70", "32", "10", str(x), "20", str(y), "30", str(z)]
POLYLINE_3D += ["0", "SEQEND", "8", "0", "0", "ENDSEC", "0", "EOF"]
(s.drawings / "climb.dxf").write_text("\n".join(POLYLINE_3D) + "\n")
resave_as_dxf("climb.dxf", "climb-again.dxf")
heights = heights_in("climb-again.dxf")
s.check("a 3D polyline opened from a DXF keeps its heights when saved again",
        heights is not None and heights and max(heights) >= 4.99 and min(heights) <= 0.01,
        f"heights {sorted(set(heights))[:8] if heights else heights}")

s.finish()
