"""Dimensions: a user draws a chained linear dimension across three points,
measures a wall drawn as a rectangle from corner to middle to corner with
Snap to Elements on, then opens the dimension settings from the palette,
chooses the "Metric" style and re-applies it to the drawing's dimensions,
which are drawn anew."""

import subprocess
import tempfile
from pathlib import Path

from driver import Session, crop_to, differing_pixels, light_pixels, pixel, strokes_box, width

s = Session("dimensions")


def chained_dimension():
    """Draw > Linear Dimension, three points in a row and a double click."""
    s.click(227, 627)  # Draw > Linear Dimension
    for p in ((417, 507), (633, 507), (849, 507)):
        s.click(*p)
    s.double_click(633, 363)


# Draw > Linear Dimension, three points in a row and a double click draw one
# dimension line across them with the two measured texts above it.
s.start(bars=True)
s.new_drawing()
texts0 = light_pixels(s.shot("before-chained-dimension"), "400x22+420+480")
s.click(178, 10)
chained_dimension()
s.move(300, 950)
shot = s.shot("chained-dimension")
dw = width(strokes_box(shot, "600x120+380+440"))
texts = light_pixels(shot, "400x22+420+480")
s.check("Draw > Linear Dimension, three points and a double click draw a chained dimension",
        dw >= 420 and texts > texts0 + 15,
        f"dimension line {dw} wide, {texts0} then {texts} light pixels where the texts go")



def same_texts(image, first, second, size="110x18"):
    """How many pixels differ between two areas of one screenshot."""
    with tempfile.TemporaryDirectory() as tmp:
        a, b = Path(tmp) / "a.png", Path(tmp) / "b.png"
        crop_to(image, f"{size}+{first[0]}+{first[1]}", a)
        crop_to(image, f"{size}+{second[0]}+{second[1]}", b)
        out = subprocess.run(["compare", "-metric", "AE", str(a), str(b), "null:"],
                             capture_output=True, text=True).stderr
    return int(float(out.split(" ")[0])) if out.strip() else -1


# A wall drawn as a rectangle, measured along its lower side with View >
# Snap to Elements on and the grid off: clicks a few pixels off the corners
# and the middle of the side land on them, so the two texts are the same
# (half the side each).
s.menu((90, 10), (125, 513))  # View > Snap to Grid, off
s.menu((90, 10), (140, 532))  # View > Snap to Elements, on
s.key("ctrl+r")
s.click(420, 600)
s.click(820, 700)
s.menu((178, 10), (227, 627))  # Draw > Linear Dimension
s.click(424, 704)
s.click(617, 703)
s.click(824, 697)
s.double_click(822, 740)
s.key("ctrl+1")
s.click(1000, 950)
s.menu((90, 10), (117, 495))  # View > Hide Grid: the texts alone
shot = s.shot("wall-measured")
left, right = light_pixels(shot, "110x18+465+720"), light_pixels(shot, "110x18+665+720")
differ = same_texts(shot, (465, 720), (665, 720))
s.check("Snap to Elements: a wall measured from corner to middle to corner has two equal texts",
        left > 15 and right > 15 and differ == 0,
        f"{left} and {right} light pixels in the texts, {differ} pixels differ between them")

# The dimension settings dialog, in a fresh run with the palettes shown: a
# chained dimension of three points, a double click on the palette's
# dimension cell opens its dialog, the style pop-up chooses "Metric" (a
# press, a move to the item, a release), OK and Yes re-apply the settings to
# the drawing's dimensions, which are drawn anew. Each step waits for what
# it needs to see on the screen, not for a time.
s.stop()
s.start(bars=True)
s.key("ctrl+n")
s.shot_until("dim-new-drawing", 640, 600, "000000")
s.x("mousemove", 178, 10, "click", 1)
s.shot_until("dim-draw-menu", 227, 627, "!000000")
chained_dimension()
s.move(1000, 950)
dw, before = s.measure_until("dim-chained",
                             lambda shot: width(strokes_box(shot, "600x120+380+440")),
                             lambda n: n >= 420)
s.check("a chained dimension of three points is drawn for the dialog", dw >= 420, f"dimension line {dw} wide")
s.double_click(43, 243)  # the palette's dimension cell
shot = s.shot_until("dim-dialog", 627, 255, "000080")
s.check("a double click on the palette's dimension cell opens the dimension dialog",
        pixel(shot, 627, 255) == "000080" and pixel(shot, 640, 329) == "C0C0C0",
        f"title {pixel(shot, 627, 255)}, face {pixel(shot, 640, 329)}")
s.press(561, 292)  # the style pop-up
s.shot_until("dim-style-list", 640, 329, "FFFFFF")
s.move(561, 310, 0.1)
s.move(561, 329)  # Metric
listed = pixel(s.shot_until("dim-style-metric", 640, 329, "000080"), 640, 329)
s.release()
shot = s.shot_until("dim-style-chosen", 640, 329, "C0C0C0")
s.check("the style pop-up lists the styles and closes on the chosen one",
        listed == "000080" and pixel(shot, 640, 329) == "C0C0C0",
        f"row under the pointer {listed}, then {pixel(shot, 640, 329)}")
s.key("Return")  # OK
asked = pixel(s.shot_until("dim-apply-question", 700, 323, "000080"), 700, 323)
s.key("Return")  # Yes
shot = s.shot_until("dim-applied", 627, 255, "000000")
s.move(1000, 950)
after = s.shot("dim-reapplied", 0.5)
n = differing_pixels(before, after, "520x70+390+460")
texts = light_pixels(after, "400x22+420+470")
s.check("OK asks to re-apply the style, and Yes redraws the dimension with it",
        asked == "000080" and pixel(shot, 700, 323) != "000080" and n > 60 and texts > 15,
        f"question title {asked}, {n} pixels of the dimension changed, {texts} light pixels of its texts")

s.finish()
