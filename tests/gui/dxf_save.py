"""Saving DXF: a user saves a drawing with a text as DXF through the version
dialog (in inches, the text's braces escaped) and saves it again with other
units and versions chosen in the dialog's pop-ups; the 2000 and the R12
files open again with the text."""

import time

from driver import Session, light_pixels
from dxf_common import DXF

s = Session("dxf_save")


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
    s.wait_for_file(name)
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

s.finish()
