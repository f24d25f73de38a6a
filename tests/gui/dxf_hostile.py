"""Hostile DXF files: a user is asked before a small DXF of many arrays makes
millions of copies and cancels it, and sees a DXF of one huge value
refused."""

import time

from driver import Session, colour_pixels, light_pixels

s = Session("dxf_hostile")

# Hostile files: File > Import of a 3 KB DXF whose 50 arrays of inserts ask
# for 4,992,800 copies asks first (an alert, its caption in the middle of
# the screen), and Cancel (Escape) leaves the new drawing empty. A DXF whose
# one text value is longer than any entity can use is refused with an alert
# instead of being read whole.
ALERT_BAND = "400x150+440+260"


def import_until_alert(name, shot):
    """File > Import of the file, the import options' OK, then screenshots
    until an alert's caption shows in the middle of the screen; answers
    its caption pixels."""
    s.import_file(name)
    time.sleep(1)
    s.key("Return")
    caption, _ = s.measure_until(shot, lambda image: colour_pixels(image, ALERT_BAND, "000080"),
                                 lambda n: n > 2500)
    return caption

s.start(bars=False)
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

s.finish()
