"""Graphics filters: a user imports a CGM and takes it back with Undo, imports
a PNG, saves the CGM's drawing as CGM and WMF and imports those again and as
DWF, saves a picture as DWF, and saves a drawing as parametric text whose import into a new drawing
saves as the same text; saves a point light as parametric text and imports it
back as a point light; saves black line work on the black screen as GIF and
as PNG, which hold the same ink at the same size, the far edges' line work
included; and sees a
parametric text file cut short refused with nothing of it imported."""

import filecmp
import re
import shutil
import struct
import subprocess
import time

from driver import AREA, FILE_MENU, SAVE_AS, Session, colour_pixels, dark_pixels, differing_pixels, light_pixels, run

s = Session("filters")


def element(out, cls, code, params=b""):
    """One element of a binary CGM: its header, its parameters, padded."""
    n = len(params)
    if n < 31:
        out += struct.pack(">H", cls << 12 | code << 5 | n)
    else:
        out += struct.pack(">HH", cls << 12 | code << 5 | 31, n)
    out += params
    if n & 1:
        out.append(0)


def ints(*v):
    return struct.pack(">%dh" % len(v), *v)


def write_house(path):
    """A binary CGM: a red outline, a blue filled square and a circle."""
    out = bytearray()
    element(out, 0, 1, b"\x05house")
    element(out, 1, 1, ints(1))
    element(out, 0, 3, b"\x01p")
    element(out, 2, 2, ints(1))
    element(out, 2, 6, ints(0, 0, 1000, 1000))
    element(out, 0, 4)
    element(out, 5, 3, b"\x00\x02\x00\x00")  # line width 2 (scaled, fixed 16.16)
    element(out, 5, 4, b"\xff\x00\x00")
    element(out, 4, 1, ints(100, 100, 900, 100, 900, 600, 500, 900, 100, 600, 100, 100))
    element(out, 5, 22, ints(1))
    element(out, 5, 23, b"\x00\x00\xff")
    element(out, 4, 7, ints(300, 150, 450, 150, 450, 300, 300, 300))
    element(out, 5, 22, ints(0))
    element(out, 4, 12, ints(700, 300, 100))
    element(out, 0, 5)
    element(out, 0, 2)
    path.write_bytes(out)


write_house(s.drawings / "house.cgm")
run("convert", "-size", "160x100", "xc:#00c000", str(s.drawings / "block.png"))

# Imports: File > Import... of a binary CGM adds its drawing; File >
# Import... of a PNG (a green block) adds it as a picture whose green shows
# on the screen.
s.start(bars=False)
s.new_drawing()
empty = s.shot("filters-empty", 1)
s.import_file("house.cgm")
time.sleep(1.5)
cgm = s.shot("filters-cgm-imported", 1)
n = differing_pixels(empty, cgm, AREA)
s.check("File > Import brings a CGM's drawing in", n > 300, f"{n} pixels changed in the drawing area")
blue = colour_pixels(cgm, AREA, "0000ff")
s.check("the CGM's filled square shows in its blue", blue > 50, f"{blue} blue pixels")
# The CGM came in as one step: Edit > Undo takes all of it away again.
s.key("ctrl+z")
time.sleep(1)
n = differing_pixels(empty, s.shot("filters-cgm-undone", 1), AREA)
s.check("Edit > Undo takes the imported CGM away", n < 50, f"{n} pixels differ from the empty drawing")
s.new_drawing()
s.import_file("block.png")
time.sleep(1.5)
green = colour_pixels(s.shot("filters-png-imported", 1), AREA, "00c000")
s.check("File > Import brings a PNG in as a picture", green > 400, f"{green} green pixels")

# Parametric text, in a fresh run: a rectangle and a line saved through Save
# As as a ".PTF" file (the type chosen in the Files of type list, the export
# options confirmed), then imported with File > Import into a new drawing,
# which saved as text again gives the same text.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+r")
s.click(560, 460)
s.click(720, 560)
s.key("ctrl+l")
s.click(500, 650)
s.click(800, 700)
s.key("Escape")
time.sleep(0.5)
s.shot("ptf-drawing", 1)
PTF = ((600, 700), (600, 760))  # Parametric Text Format (*.PTF)
s.save_as("plan.ptf", kind=PTF)
s.shot("ptf-type-chosen")
s.key("Return")
time.sleep(1)
s.shot("ptf-export-options")
s.key("Return")  # the export options' OK
time.sleep(1.5)
ptf = s.drawings / "plan.ptf"
text = ptf.read_text(errors="replace") if ptf.exists() else ""
s.check("Save As writes the drawing as parametric text",
        re.search("ELEMENT.Rectangle", text) and re.search("ELEMENT.Line", text), f"files: {s.files()}")
s.new_drawing()
s.import_file("plan.ptf")
time.sleep(1)
s.shot("ptf-import-options")
s.key("Return")  # the import options' OK
time.sleep(1.5)
imported = s.shot("ptf-imported", 1)
# The new drawing saved as text again gives the same text.
s.save_as("again.ptf", kind=PTF)
s.key("Return")
time.sleep(1)
s.key("Return")  # the export options' OK
time.sleep(1.5)
again = s.drawings / "again.ptf"
same = ptf.exists() and again.exists() and filecmp.cmp(ptf, again, shallow=False)
lines = light_pixels(imported, AREA)
s.check("File > Import into a new drawing brings back the same rectangle and line", same and lines > 300,
        f"same text: {same}; {lines} light pixels in the imported drawing")

# Exports, in a fresh run with the palettes shown (a drawing already open,
# so that the new windows stand where the measures expect them): the
# imported house saved with File > Save As as a CGM, a WMF and a DWF (the
# type chosen in the Files of type list, then the name typed), the CGM and
# WMF imported again into a new drawing whose blue square shows, the DWF
# read as its opcodes; LibreOffice Draw opens the metafile when it is there.
s.stop()
s.start(bars=True)
s.new_drawing(2)
s.new_drawing()
s.import_file("house.cgm")
time.sleep(1.5)


def save_as_type(row, name):
    """Save As with the type at that row of the open list, then the name."""
    s.menu((18, 9), (50, 166))  # File > Save As...
    time.sleep(0.6)
    s.choose_from_list((600, (row + 484) // 2), (554, row))
    s.click(560, 456)  # File name
    s.name_file(name)
    s.key("Return")
    time.sleep(1.5)


save_as_type(568, "export.cgm")  # CGM (*.CGM)
save_as_type(792, "export.wmf")  # WMF (*.WMF)
save_as_type(584, "export.dwf")  # DWF (*.DWF)


def head(name, n):
    path = s.drawings / name
    return path.read_bytes()[:n].hex() if path.exists() else ""


cgm_head, wmf_head = head("export.cgm", 2), head("export.wmf", 4)
s.check("Save As CGM and WMF write their files", cgm_head[:1] == "0" and wmf_head == "d7cdc69a",
        f"CGM starts {cgm_head or 'nothing'}, WMF {wmf_head or 'nothing'}; files: {s.files()}")
# The DWF is read as a stream of readable opcodes: its header, the house's
# red outline and blue filled square (a fill mode around a polygon), its
# circle, and the trailer.
dwf = s.drawings / "export.dwf"
stream = dwf.read_text(errors="replace") if dwf.exists() else ""
filled = re.search(r"\(Color 0,0,255,255\)\s*F\s*P \d+ ", stream) is not None
s.check("Save As DWF writes the drawing as a DWF stream",
        stream.startswith("(DWF V00.55)") and stream.rstrip().endswith("(EndOfDWF)")
        and "(Color 255,0,0,255)" in stream and filled and re.search(r"^R \d+,\d+ \d+$", stream, re.M),
        f"{len(stream)} characters: {stream[:300]!r}; files: {s.files()}")
for f in ("export.cgm", "export.wmf"):
    s.new_drawing()
    s.import_file(f)
    back = s.shot(f"filters-{f}-reimported", 1.5)
    # Only the new drawing's window: the house behind it has its own square.
    blue = colour_pixels(back, "600x380+40+60", "0000ff")
    s.check(f"the saved {f} imports again with its blue square", blue > 50, f"{blue} blue pixels")


def dwf_images(data):
    """The RGB images of a DWF stream (extended binary opcode 0x0006): the
    columns, rows and pixel bytes of each."""
    out = []
    at = data.find(b"{")
    while 0 <= at and at + 35 <= len(data):
        size, op = struct.unpack_from("<IH", data, at + 1)
        end = at + 4 + size  # the closing brace
        if op == 6 and end < len(data) and data[end] == ord("}"):
            cols, rows = struct.unpack_from("<HH", data, at + 7)
            count = struct.unpack_from("<I", data, at + 31)[0]
            out.append((cols, rows, data[at + 35:at + 35 + count]))
            at = data.find(b"{", end + 1)
        else:
            at = data.find(b"{", at + 1)
    return out


# A picture saved as DWF: the green block imported into a new drawing goes
# out as an RGB image whose pixels are the block's green.
s.new_drawing()
s.import_file("block.png")
time.sleep(1.5)
save_as_type(584, "picture.dwf")  # DWF (*.DWF)
picture = s.drawings / "picture.dwf"
data = picture.read_bytes() if picture.exists() else b""
images = dwf_images(data)
cells = sum(cols * rows for cols, rows, _ in images)
green = sum(1 for _, _, pix in images for k in range(0, len(pix) - 2, 3) if pix[k:k + 3] == b"\x00\xc0\x00")
s.check("Save As DWF writes a picture as an RGB image of its pixels",
        data.startswith(b"(DWF V00.55)") and images and cells and green > cells // 2,
        f"{len(data)} bytes, {len(images)} images, {green} of {cells} cells green; files: {s.files()}")
# LibreOffice 7.4 loads no CGM file at all (neither ours nor plotutils'), so
# only the metafile goes to it.
if shutil.which("soffice"):
    # A profile of its own, so that no other running LibreOffice takes the job.
    s.helper(["soffice", f"-env:UserInstallation=file://{s.work}/office-profile", "--headless",
              "--convert-to", "pdf", "export.wmf"], cwd=s.drawings, stdout=subprocess.DEVNULL,
             stderr=subprocess.DEVNULL)
    pdf = s.drawings / "export.pdf"
    s.check("LibreOffice Draw opens the saved export.wmf", pdf.exists() and pdf.stat().st_size > 0, "no PDF made")
else:
    s.skip("LibreOffice Draw opens the saved export.wmf", "soffice is missing")

# A point light as parametric text, in a fresh run: Modify > Point Light and
# a click in the modelling plan, saved as ".PTF" (the modelling list of
# types), imported into a new modelling drawing without an alert, and saved
# again: the light comes back as a point light.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+3")
time.sleep(0.5)
s.modify_scrolled()
s.click(250, 978)  # Modify > Point Light
s.click(640, 500)
PTF_3D = ((600, 560), (600, 585))  # Parametric Text Format (*.PTF) in modelling
s.save_as("light.ptf", kind=PTF_3D)
s.key("Return")
time.sleep(1)
s.key("Return")  # the export options' OK
time.sleep(1.5)
s.new_drawing()
s.key("ctrl+3")
time.sleep(0.5)
s.import_file("light.ptf")
time.sleep(1)
s.key("Return")  # the import options' OK
time.sleep(1.5)
s.shot("light-imported", 1)
s.save_as("light-again.ptf", kind=PTF_3D)
s.key("Return")
time.sleep(1)
s.key("Return")
time.sleep(1.5)


def elements(name):
    path = s.drawings / name
    return re.findall(r"ELEMENT\s+(.*)", path.read_text(errors="replace")) if path.exists() else []


first, again = elements("light.ptf"), elements("light-again.ptf")
s.check("a point light saved as parametric text imports back as a point light",
        first == ["Point Light"] and again == first, f"written {first}, after the import {again}")

# Black line work on the default black screen, in a fresh run: a rectangle
# and a line saved as GIF and as PNG (the type chosen in the list, OK at
# the raster size): the GIF holds the same dark ink as the PNG.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+r")
s.click(560, 460)
s.click(720, 560)
s.key("ctrl+l")
s.click(500, 650)
s.click(800, 700)
s.key("ctrl+1")
s.click(1100, 960)
for row, name in ((648, "ink.gif"), (728, "ink.png")):  # GIF (*.GIF), PNG (*.PNG)
    s.menu(FILE_MENU, SAVE_AS)
    time.sleep(0.6)
    s.choose_from_list((600, (row + 484) // 2), (554, row))
    s.click(560, 456)  # File name
    s.name_file(name)
    s.key("Return")
    time.sleep(1.5)
    s.key("Return")  # the raster options' OK
    time.sleep(2)
gif, png = (s.drawings / "ink.gif", s.drawings / "ink.png")
ink = [dark_pixels(p) if p.exists() else 0 for p in (gif, png)]
s.check("a GIF of black line work holds the PNG's ink", ink[1] > 300 and ink[0] >= 0.9 * ink[1],
        f"{ink[0]} dark pixels in the GIF, {ink[1]} in the PNG; files: {s.files()}")


def raster_size(path):
    """Width and height of a GIF or PNG file, from its header."""
    if not path.exists():
        return None
    data = path.read_bytes()[:32]
    if data[:3] == b"GIF":
        return struct.unpack("<HH", data[6:10])
    if data[:4] == b"\x89PNG":
        return struct.unpack(">II", data[16:24])
    return None


# Both hold the drawing at 72 dots an inch, up to and with the pixel its
# far edges fall on: the GIF and the PNG of the same drawing are the same
# size (no width padded to 4).
sizes = [raster_size(p) for p in (gif, png)]
s.check("the GIF and the PNG of one drawing are the same size",
        sizes[0] is not None and sizes[1] is not None and tuple(sizes[0]) == tuple(sizes[1]),
        f"GIF {sizes[0]}, PNG {sizes[1]}")
# The line work on the drawing's right and bottom edges is in the GIF: its
# last column and its last row hold ink.
edge_ink = []
if sizes[0]:
    w, h = sizes[0]
    for name, area in (("right", f"1x{h}+{w - 1}+0"), ("bottom", f"{w}x1+0+{h - 1}")):
        out = s.work / f"gif-{name}-edge.png"
        run("convert", str(gif), "-crop", area, "+repage", str(out))
        edge_ink.append(dark_pixels(out) if out.exists() else 0)
s.check("the GIF holds the line work on the drawing's right and bottom edges",
        len(edge_ink) == 2 and min(edge_ink) > 0, f"dark pixels on the right and bottom edges: {edge_ink}")

# A parametric text file cut at a line's end (no END DRAWING line): File >
# Import refuses it with the text import alert (its grey face at the top
# left of the screen) naming the last line, and nothing of it is drawn.
s.copy_in(s.fixture("fixtures/fuzz/ptf_reader/cut_at_a_line_end.ptf"), "cut.ptf")
s.new_drawing()
s.move(1000, 1010)
NEW_WINDOW = "560x360+42+62"  # the new drawing window's content
empty = s.shot("cut-ptf-new-drawing", 1)
s.import_file("cut.ptf")
time.sleep(1)
s.key("Return")  # the import options' OK
FACE = "200x30+150+150"  # below the alert's text, above its button
face, _ = s.measure_until("cut-ptf-refused", lambda shot: colour_pixels(shot, FACE, "C0C0C0"),
                          lambda n: n > 5000)
s.check("File > Import of a text drawing cut short is refused with an alert", face > 5000,
        f"{face} pixels of the alert's face")
s.key("Return")
s.move(1000, 1010)
changed = differing_pixels(empty, s.shot("cut-ptf-dismissed", 1.5), NEW_WINDOW)
s.check("nothing of the cut text drawing is drawn", changed < 50,
        f"{changed} pixels of the new drawing changed")

s.finish()
