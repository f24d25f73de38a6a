"""Zoom and view: a user zooms in and out (the bottom bar's scale field
following), drags rubber bands that leave nothing behind, shrinks and regrows
the frame, opens a submenu by resting on it, tiles and cascades two drawings
and switches between them through the Window menu, finding the first as it
was, and zooms to a dragged rectangle, pans with the hand and centres back, zooms
in the middle of a polyline and finishes it without leaving a band; with
the attribute browser floating over the drawing, fits the drawing, confirms
the drawing scale and draws a line, and finds each picture the same as after
F5; with the browser in front, File > Print... is enabled, and the browser
closes by its close box; opens the model and 3D view windows beside the
drafting window, which still shows its drawing behind them; saves a view
and brings it back."""

import time

from driver import AREA, Session, colour_pixels, differing_pixels, pixel, row, strokes_box, width

s = Session("zoom_view")

# A rectangle, deselected: Zoom In (F7) doubles its width, Zoom Out (F8)
# brings it back.
s.start(bars=False)
frame = s.windows()[0]
s.new_drawing()
s.key("ctrl+r")
s.click(560, 460)
s.click(720, 560)
s.key("ctrl+1")
s.click(1000, 200)
deselected = s.shot("deselected")
wb = width(strokes_box(deselected, AREA))
s.key("F7")
zoomed = s.shot("zoomed-in", 1)
w2 = width(strokes_box(zoomed, AREA))
s.check("Zoom In (F7) doubles the drawing", abs((w2 + 8) - 2 * (wb + 8)) <= 4, f"width {w2}, was {wb}")
n = differing_pixels(deselected, zoomed, "44x12+8+1007")
s.check("the bottom bar's scale field follows Zoom In", n > 10, f"{n} pixels of the field changed")
s.key("F8")
w3 = width(strokes_box(s.shot("zoomed-out", 1), AREA))
s.check("Zoom Out (F8) brings it back", abs(w3 - wb) <= 2, f"width {w3}, was {wb}")
s.key("F7")
s.move(1000, 200)

# Rubber bands: a selection rectangle and a rectangle dragged show a band
# under the mouse and leave nothing once released.
s.key("ctrl+1")
s0 = s.shot("before-band")
s.press(400, 560)
time.sleep(0.2)
s.move(450, 610, 0.2)
s.move(500, 660)
s1 = s.shot("band-mid", 0.6)
s.release()
s2 = s.shot("band-released")
n1 = differing_pixels(s0, s1, "200x200+350+510")
n2 = differing_pixels(s0, s2, "200x200+350+510")
s.check("the selection rectangle shows while dragged", n1 > 50, f"{n1} pixels changed mid-drag")
s.check("and leaves nothing when released", n2 == 0, f"{n2} pixels left")
s.key("ctrl+r")
s0 = s.shot("before-rectangle")
s.press(800, 600)
time.sleep(0.2)
s.move(850, 640, 0.2)
s.move(900, 680)
s1 = s.shot("rectangle-mid", 0.6)
s.release()
s2 = s.shot("rectangle-released")
s.key("F5")
s3 = s.shot("rectangle-redrawn", 1)
n1 = differing_pixels(s0, s1, "200x200+750+550")
n2 = differing_pixels(s2, s3, "1240x900+8+48")
s.check("a rectangle's rubber band follows the drag", n1 > 50, f"{n1} pixels changed mid-drag")
s.check("after the release the screen equals a full redraw", n2 == 0, f"{n2} pixels differ")
s.key("ctrl+z")

# Shrinking the frame: the maximised drawing window follows, and grows back.
s.x("windowsize", frame, 1000, 700)
shot = s.shot("shrunk", 1.5)
s.check("the maximised window follows a frame shrunk to 1000x700",
        pixel(shot, 990, 300) == "DFDFDF" and pixel(shot, 100, 688) != "000000",
        f"scroll bar {pixel(shot, 990, 300)}, bottom bar {pixel(shot, 100, 688)}")
s.x("windowsize", frame, 1280, 1024)
shot = s.shot("regrown", 1.5)
s.check("and grows back with it",
        pixel(shot, 1270, 300) == "DFDFDF" and pixel(shot, 100, 1012) != "000000",
        f"scroll bar {pixel(shot, 1270, 300)}, bottom bar {pixel(shot, 100, 1012)}")

# View > Zoom opens its submenu when the pointer rests on it.
s.click(90, 9)
before = s.shot("view-menu")
s.move(100, 228, 0.1)
s.move(110, 228)
after = s.shot("zoom-hovered", 1)
n0 = colour_pixels(before, "120x60+425+230", "C0C0C0")
n1 = colour_pixels(after, "120x60+425+230", "C0C0C0")
s.check("resting on View > Zoom opens its submenu",
        n0 < 500 and n1 > 4000 and pixel(after, 250, 228) == "000080",
        f"menu grey pixels {n0} -> {n1}, item {pixel(after, 250, 228)}")
s.key("Escape", "Escape")

# Two drawings tiled side by side.
s.new_drawing()
s.menu((278, 9), (300, 49))  # Window > Tile Vertically
shot = s.shot("tiled", 1.5)
nl = colour_pixels(shot, "40x40+280+680", "000000")
nr = colour_pixels(shot, "40x40+880+680", "000000")
s.check("Window > Tile Vertically puts two drawings side by side",
        pixel(shot, 300, 30) == "000080" and pixel(shot, 900, 30) == "808080"
        and pixel(shot, 630, 500) != "000000" and nl > 1000 and nr > 1000,
        f"captions {pixel(shot, 300, 30)} {pixel(shot, 900, 30)}, seam {pixel(shot, 630, 500)}, "
        f"black {nl} {nr}")

# Window > Cascade steps the two drawings down and right: the first shows
# in a strip left of the second, whose caption is active, and the right of
# the screen is free.
s.menu((278, 9), (300, 86))  # Window > Cascade
shot = s.shot("cascaded", 1.5)
seen = [pixel(shot, 12, 300), pixel(shot, 400, 300), pixel(shot, 500, 54), pixel(shot, 1000, 300)]
s.check("Window > Cascade arranges the two drawings", seen == ["000000", "000000", "000080", "808080"],
        f"first {seen[0]}, second {seen[1]}, caption {seen[2]}, free {seen[3]}")

# Switching drawings through the Window menu (its second drawing item is
# the drawing behind the front one): the zoomed first drawing comes back
# as it was, its zoom and scroll kept.
s.menu((278, 9), (320, 254))
s.move(1270, 1000)
first = s.shot("first-in-front", 1.5)
s.menu((278, 9), (320, 254))
s.menu((278, 9), (320, 254))
s.move(1270, 1000)
again = s.shot("first-in-front-again", 1.5)
n = differing_pixels(first, again, "1270x1000+0+20")
s.check("a drawing brought back through the Window menu keeps its zoom and scroll", n == 0,
        f"{n} pixels differ")

# The view tools, in a fresh run: two lines; View > Zoom Rectangle and a
# drag around the first fills the view with it; the hand tool drags it to
# the right; the centre tool goes back to the zoom before and centres on the
# click. The view tools follow Zoom Out in the View menu.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+l")
s.click(400, 400)
s.click(520, 400)
s.key("ctrl+l")
s.click(800, 700)
s.click(900, 760)
s.key("ctrl+1")
s.move(1000, 950)
lines = strokes_box(s.shot("two-lines"), AREA)
wl = width(lines)
s.check("two lines are drawn", 110 <= wl <= 130, f"strokes {wl} wide")
s.menu((86, 9), (120, 282))  # View > Zoom Rectangle
s.press(380, 380)
time.sleep(0.2)
s.move(460, 400, 0.2)
s.move(540, 420)
s.shot("zoom-frame-band")
s.release()
s.move(1000, 950)
z = strokes_box(s.shot("zoomed-to-line", 1), AREA) or (0, 0, 0, 0)
s.check("View > Zoom Rectangle dragged around the line fills the view with it", z[0] > 800,
        f"strokes {z[0]} wide, was {wl}")
s.menu((86, 9), (120, 300))  # View > Hand
s.press(640, 500)
time.sleep(0.2)
s.move(690, 500, 0.2)
s.move(740, 500, 0.2)
s.release()
s.move(1000, 950)
p = strokes_box(s.shot("panned", 1), AREA) or (0, 0, 0, 0)
s.check("the hand tool drags the drawing with it", p[0] > 700 and abs(p[2] - z[2] - 100) <= 2,
        f"strokes {p[0]} wide at {p[2]}, were at {z[2]}")
s.menu((86, 9), (120, 318))  # View > Centre View
s.click(640, 500)
s.move(1000, 950)
wc = width(strokes_box(s.shot("centred-back", 1), AREA))
s.check("the centre tool clicks back to the zoom before", abs(wc - wl) <= 2, f"strokes {wc} wide, were {wl}")

# View > Zoom Rectangle in the middle of a polyline, in a fresh run: the
# polyline goes on from its last point where the zoomed view shows it, and
# once finished leaves nothing on the screen that F5 does not draw.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+y")
s.click(300, 300)
s.click(500, 300)
s.menu((86, 9), (120, 282))  # View > Zoom Rectangle
s.press(250, 250)
time.sleep(0.2)
s.move(450, 380, 0.2)
s.move(700, 500)
s.release()
s.move(620, 640, 0.3)
s.move(600, 650, 0.3)
s.shot("polyline-band-after-zoom", 1)
s.click(600, 650)
s.double_click(400, 700)
s.move(1100, 990)
shot = s.shot("polyline-after-zoom", 1.5)
s.key("F5")
n = differing_pixels(shot, s.shot("polyline-after-zoom-f5", 1.5), AREA)
s.check("a polyline zoomed into half way leaves no band behind", n == 0, f"{n} pixels differ from F5")

# With the attribute browser floating over the drawing: Fit Drawing, File >
# Drawing Scale and Pages... confirmed, and a line drawn afterwards each
# leave the drawing as F5 draws it: nothing near the floating window is
# missing.
s.stop()
s.start(bars=False)
s.new_drawing()
for i in range(8):
    s.key("ctrl+l")
    s.click(200 + i * 110, 150)
    s.click(260 + i * 110, 850)
s.key("ctrl+1")
s.click(1100, 960)
s.menu((279, 9), (320, 210))  # Window > Attribute Browser
time.sleep(1)


def same_as_redrawn(name):
    s.move(1100, 990)
    shot = s.shot(name, 1.5)
    s.key("F5")
    return differing_pixels(shot, s.shot(name + "-f5", 1.5), AREA)


s.click(86, 9)  # View > Zoom > Fit Drawing, through the submenu
s.move(120, 228, 0.8)
s.move(480, 228, 0.5)
s.move(480, 282, 0.4)
s.click(480, 282)
n = same_as_redrawn("floating-fit")
s.check("Fit Drawing under a floating window draws what F5 draws", n == 0, f"{n} pixels differ")
s.menu((18, 9), (80, 308))  # File > Drawing Scale and Pages...
time.sleep(1)
s.key("Return")
n = same_as_redrawn("floating-scale")
s.check("the drawing scale dialog's OK leaves what F5 draws", n == 0, f"{n} pixels differ")
s.key("ctrl+l")
s.click(300, 500)
s.click(900, 520)
s.key("ctrl+1")
n = same_as_redrawn("floating-line")
s.check("a line drawn afterwards is drawn as F5 draws it", n == 0, f"{n} pixels differ")

# With the browser in front (a click in it), File > Print... is there for
# the drawing; the browser's close box closes it.
s.click(820, 380)
s.click(18, 9)  # File
menu = s.shot("file-menu-over-browser", 1)
s.key("Escape")
s.check("File > Print... is enabled with the attribute browser in front",
        pixel(menu, 25, 362) == "000000", f"the item's text {pixel(menu, 25, 362)}")
s.click(941, 89)  # the browser's close box
gone = s.shot("browser-closed", 1)
s.check("the attribute browser closes by its close box", pixel(gone, 820, 380) != pixel(menu, 820, 380),
        f"at the browser's place {pixel(gone, 820, 380)}")

# One drawing in three windows, in a fresh run: Window > Model Window and
# Window > 3D View Window open beside the drafting window (tiled: drafting
# on the left), which is drawn again behind them and still shows its
# rectangle.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+r")
s.click(60, 150)
s.click(200, 250)
s.key("ctrl+1")
s.click(700, 800)
RECT_AREA = "200x160+30+120"
for name, item in (("model-window", (300, 148)), ("3d-view-window", (300, 166))):
    s.menu((268, 9), item)  # Window > Model Window, then 3D View Window
    time.sleep(1)
    s.move(1270, 1015)
    box = strokes_box(s.shot(name, 1.5), RECT_AREA)
    s.check(f"the drafting window behind the {name.replace('-', ' ')} still shows its rectangle",
            width(box) > 120, f"strokes {box}")

# Saved views, in a fresh run: at 200 % and scrolled right, View > Saved
# Views > Save View... keeps the view; after Zoom Out and scrolling left, the
# saved view's item brings the drawing area back pixel for pixel. Like every
# zoom it anchors the view anew in the middle of the scroll range: the
# horizontal thumb stands where Zoom In left it, before the scrolling.


def thumb_left(image):
    """The left edge of the horizontal scroll bar's thumb (its white
    highlight), between the two arrows."""
    colours = row(image, 1011, 258, 989)
    return 258 + colours.index("FFFFFF") if "FFFFFF" in colours else -1


s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+r")
s.click(560, 460)
s.click(720, 560)
s.key("ctrl+1")
s.click(1000, 200)
s.key("F7")
zoomed_thumb = thumb_left(s.shot("view-zoomed-in", 1))
for _ in range(6):
    s.click(1252, 1011)  # the horizontal bar's right arrow
s.move(1000, 200)
kept = s.shot("view-to-save", 1)
s.click(86, 9)  # View > Saved Views > Save View...
s.move(100, 452, 0.1)
s.move(110, 452)
s.click(460, 452)
time.sleep(1)
s.type("v1")
s.key("Return")
s.key("F8")
for _ in range(6):
    s.click(256, 1011)  # the left arrow
s.move(1000, 200)
moved = s.shot("view-moved-away", 1)
s.click(86, 9)  # View > Saved Views > v1
s.move(100, 452, 0.1)
s.move(110, 452)
s.click(460, 496)
s.move(1000, 200)
restored = s.shot("view-restored", 1)
n0 = differing_pixels(kept, moved, AREA)
n = differing_pixels(kept, restored, AREA)
s.check("View > Saved Views > v1 brings the saved drawing area back pixel for pixel",
        n0 > 1000 and n == 0, f"{n0} pixels differed before, {n} after")
s.check("and its horizontal scroll thumb stands where a zoom puts it",
        thumb_left(kept) > zoomed_thumb > 0 and thumb_left(restored) == zoomed_thumb,
        f"thumb at {thumb_left(restored)}; after Zoom In {zoomed_thumb}, when saved {thumb_left(kept)}")

s.finish()
