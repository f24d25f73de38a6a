"""Drafting: a user draws a rectangle, deletes it and takes it back with Undo,
makes rotated copies of it; draws a circle, an arc (and drags it), a
pentagon (after a side count of 2 is refused), a triangle and a square
with the count typed into the side-count window, a spline and a double line
(its width and shift window shown beside the drawing) whose handle and
points are moved with the arrow keys, and which is deleted by a click and
Delete while a width typed into that window's field had the keys; types a rectangle's
corner into the monitor; types lines as distance and angle into the
numeric entry panel and into the monitor; marks a free rectangle's
outline with snap points; starts a line at the crossing of a line and a
circle with the intersection key; starts lines on a circle's outline and
on a rounded corner with Snap to Elements; drags a selection frame out of the drawing onto
the scroll bar below it, where the drawing scrolls and the frame leaves no
trace on the bar; picks grid presets in the View menu, the finest too fine
to draw at the zoom of a new drawing; while a line is begun, an arrow
from its first point follows the mouse and leaves no trace once the tool
is left; and a rectangle's band that a menu covered leaves none either;
draws an arc by centre whose band shows the arc it makes, mirrors it across
a slanted line without a trace of the band, and takes the mirror back with
Undo after a rotation whose dialog was cancelled; marks a polyline's corner
with Select Points by a drag, and Undo still takes the polyline away."""

import math
import re
import time

from driver import AREA, Session, differing_pixels, light_pixels, near, run, strokes_box, width

s = Session("drafting")


def lines_box(image, area):
    """The box (w, h, x, y) of the lines in the area, slanted ones too: the
    grid's dots stand alone, a line's pixels come at least two abreast."""
    out = run("convert", str(image), "-crop", area, "+repage", "-colorspace", "gray",
              "-threshold", "50%", "-morphology", "Erode", "Rectangle:2x1", "-format", "%@",
              "info:").stdout.strip()
    parts = out.replace("x", "+").split("+")
    return tuple(int(v) for v in parts) if len(parts) == 4 and out != "1x1+0+0" else None


# A rectangle drawn, selected, deleted and undone; rotated copies of it
# through the copies dialog (an angle typed, the fields tabbed through,
# Return); one Undo removes them.
s.start(bars=False)
s.new_drawing()
s.key("ctrl+r")
s.click(560, 460)
s.click(720, 560)
shot = s.shot("drawn")
drawn = strokes_box(shot, AREA)
s.check("a rectangle is drawn", width(drawn) > 120, f"strokes {drawn}")
# The Edit menu's Undo item, renamed for the step, shows its keyboard letter
# underlined as the other items do (a dark run under the "U").
s.click(52, 9)
shot = s.shot("edit-menu")
underline = run("convert", str(shot), "-crop", "60x5+40+35", "+repage", "-colorspace", "gray",
                "-threshold", "50%", "-negate", "-morphology", "Erode", "Rectangle:6x1", "-format",
                "%@", "info:").stdout.strip()
s.check("the renamed Undo item shows its keyboard letter", not underline.startswith("0x0"),
        f"underline box {underline}")
s.key("Escape")
s.key("ctrl+1")
s.click(640, 48 + (drawn[3] if drawn else 0) + 2)
s.key("Delete")
deleted = strokes_box(s.shot("deleted"), AREA)
s.check("Delete removes the selected rectangle", width(deleted) <= 1, f"strokes {deleted} left")
s.key("ctrl+z")
shot = s.shot("undone")
undone = strokes_box(shot, AREA)
s.check("Undo brings it back", width(undone) == width(drawn) and drawn is not None,
        f"width {width(undone)}, was {width(drawn)}")

# The arrow keys nudge the selection by one grid step, and by the Shift
# step of the preferences (ten) with Shift held, whatever was held at the
# click that selected it; Shift+Left and Left take it back.
s.click(640, 48 + (drawn[3] if drawn else 0) + 2)
s.key("Right")
one = strokes_box(s.shot("nudged"), AREA)
s.key("shift+Right")
ten = strokes_box(s.shot("shift-nudged"), AREA)
step = one[2] - undone[2] if one and undone else 0
s.check("Right nudges the rectangle; Shift+Right nudges it ten times as far",
        step > 0 and ten is not None and abs((ten[2] - one[2]) - 10 * step) <= 2,
        f"boxes {undone}, {one}, {ten}")
s.key("shift+Left", "Left")
box = strokes_box(s.shot("nudged-back"), AREA)
s.check("Shift+Left and Left take it back", box == undone, f"box {box}, was {undone}")

# The Windows edit keys of the frame's accelerator table: Shift+Delete cuts
# the selected rectangle, Shift+Insert pastes it (centred in the view, where
# it was), Alt+Backspace undoes the paste, and Ctrl+Insert copies it.
s.key("shift+Delete")
box = strokes_box(s.shot("keys-cut"), AREA)
s.check("Shift+Delete cuts the selected rectangle", width(box) <= 1, f"strokes {box} left")
s.key("shift+Insert")
box = strokes_box(s.shot("keys-pasted"), AREA)
s.check("Shift+Insert pastes it", abs(width(box) - width(drawn)) <= 2,
        f"width {width(box)}, was {width(drawn)}")
s.key("alt+BackSpace")
box = strokes_box(s.shot("keys-paste-undone"), AREA)
s.check("Alt+Backspace undoes the paste", width(box) <= 1, f"strokes {box} left")
s.key("shift+Insert")
s.key("ctrl+Insert", "Delete")
box = strokes_box(s.shot("keys-copied-deleted"), AREA)
s.check("the pasted copy is selected and deleted", width(box) <= 1, f"strokes {box} left")
s.key("shift+Insert")
shot = s.shot("keys-copy-pasted")
box = strokes_box(shot, AREA)
s.check("Ctrl+Insert copied it: Shift+Insert pastes it again", abs(width(box) - width(drawn)) <= 2,
        f"width {width(box)}, was {width(drawn)}")
n0 = light_pixels(shot, AREA)
s.menu((224, 10), (263, 156))  # Modify > Rotated Copies
s.double_click(640, 600)
time.sleep(1)
s.key("shift+Tab")
s.type("45")
s.key("Tab")
s.type("3")
s.key("Tab", "Return")
n1 = light_pixels(s.shot("rotated-copies", 1.5), AREA)
s.check("Rotated Copies adds three turned copies", n1 > n0 + 600,
        f"{n0} light pixels before, {n1} after")
s.key("ctrl+z")
n2 = light_pixels(s.shot("copies-undone", 1), AREA)
s.check("one Undo removes the copies", abs(n2 - n0) <= 20, f"{n0} light pixels before, {n2} after Undo")

# Curves, in a fresh run: a circle by centre and point, then an arc through
# three points that is selected and dragged.
s.stop()
s.start(bars=False)
s.new_drawing()
s.menu((178, 10), (250, 378))  # Draw > Circle by Centre and Point
s.click(600, 500)
s.move(650, 520)
n = light_pixels(s.shot("circle-band"), "260x260+470+380")
s.check("the circle's rubber band follows the mouse", n > 40, f"{n} light pixels")
s.click(700, 500)
s.move(900, 800)
shot = s.shot("circle")
s.check("Draw > Circle by Centre and Point draws the circle",
        all(near(shot, x, y) > 0 for x, y in ((489, 507), (705, 507), (597, 399), (597, 615))),
        "no curve at one of its four extreme points")
# The arc below the circle: 288 pixels lower is a whole number of grid steps.
s.menu((177, 9), (235, 432))  # Draw > Arc by Three Points
s.click(400, 788)
s.click(700, 788)
s.move(560, 688, 0.2)
s.move(550, 668, 0.2)
s.x("click", 1)
shot = s.shot("arc")
on_arc = all(near(shot, x, y) > 0 for x, y in ((420, 742), (470, 691), (542, 667), (620, 684), (690, 752)))
s.check("Draw > Arc by Three Points draws the arc", on_arc and near(shot, 542, 738) <= 1,
        "the arc's pixels are not where its three points put them")
s.key("ctrl+1")
s.click(300, 950)
s.click(470, 691)
time.sleep(0.7)  # past the double-click time: the press starts a drag
s.x("mousedown", 1)
for i in range(1, 11):
    s.move(470 + 10 * i, 691 + 6 * i, 0.05)
s.release()
s.move(300, 950)
shot = s.shot("arc-dragged")
s.check("the selected arc is dragged to its new place",
        near(shot, 542, 668) <= 1 and near(shot, 632, 740) > 0,
        f"old place {near(shot, 542, 668)}, new place {near(shot, 632, 740)} light pixels")

# A regular polygon: choosing the tool asks for the side count; 5 typed and
# confirmed, two clicks on grid points draw a pentagon about the first with
# a vertex at the second.
s.move(300, 950)
before = s.shot("before-polygon")
s.menu((177, 9), (250, 297))  # Draw > Regular Polygon
asked = s.shot("polygon-dialog", 1)
n = differing_pixels(before, asked, "320x110+480+305")
s.check("Draw > Regular Polygon asks for the side count", n > 2000,
        f"{n} pixels changed where the dialog shows")
# 2 sides are refused with a message; after its OK the count is typed again.
s.type("2")
s.key("Return")
n = differing_pixels(asked, s.shot("polygon-two-refused", 1), "400x150+437+291")
s.check("a side count of 2 is refused with a message", n > 2000,
        f"{n} pixels changed where the message shows")
s.key("Return")
time.sleep(0.5)
n = differing_pixels(asked, s.shot("polygon-asked-again", 1), "320x110+480+305")
s.check("after the message's OK the side count dialog shows again", n < 1000,
        f"{n} pixels differ from the dialog as it first showed")
s.type("5")
s.key("Return")
s.click(921, 327)
s.click(1029, 327)
s.move(300, 950)
shot = s.shot("pentagon")
# The five vertices (on a circle of 108 pixels, one at the second click) and
# the middle of the first edge.
on_pentagon = all(near(shot, x, y) > 0
                  for x, y in ((1029, 327), (954, 430), (834, 390), (834, 264), (954, 224), (992, 378)))
s.check("two clicks draw a pentagon",
        on_pentagon and near(shot, 921, 327) <= 1 and near(shot, 1029, 400) <= 1,
        "the pentagon's pixels are not where its five vertices lie")

# The side-count window, in a fresh run: once Draw > Regular Polygon was
# chosen (5 confirmed in its dialog) it floats above the drawing. Its field clicked, 3 typed and Return, two clicks draw a
# triangle, without the dialog. With the line tool chosen, a click into the
# field chooses the polygon tool again (no dialog shows); 4 typed and two
# clicks in the drawing draw a square.
s.stop()
s.start(bars=False)
s.new_drawing()
s.move(300, 950)
before = s.shot("before-sides-window")
s.menu((177, 9), (250, 297))  # Draw > Regular Polygon
s.type("5")
s.key("Return")
s.move(300, 950)
shot = s.shot("sides-window", 1)
SIDES = "170x70+595+58"
s.check("the side-count window floats above the drawing after the polygon tool was chosen",
        differing_pixels(before, shot, SIDES) > 2000, "nothing new where the window opens")
s.click(712, 101)  # into its field
s.key("ctrl+a")
s.type("3")
s.key("Return")
s.click(405, 699)
s.click(513, 699)
s.move(300, 950)
shot = s.shot("triangle")
# The clicks snap to the grid: a triangle about (399, 704) with a vertex at
# (507, 704); the other two lie 120 degrees round, at (345, 609) and
# (345, 797), and its left side passes (345, 704).
s.check("a count typed into the window draws a triangle without the dialog",
        all(near(shot, x, y) > 0 for x, y in ((507, 704), (345, 609), (345, 797), (345, 704)))
        and near(shot, 300, 704) <= 1, "the triangle's pixels are not where its vertices lie")
s.key("ctrl+l")
s.click(712, 101)
s.key("ctrl+a")
s.type("4")
s.click(801, 699)
s.click(909, 699)
s.move(300, 950)
shot = s.shot("square")
s.check("a click into the window chooses the polygon tool again, and 4 typed there draw a square",
        all(near(shot, x, y) > 0 for x, y in ((903, 704), (795, 597), (687, 704), (795, 812)))
        and near(shot, 795, 704) <= 1, "the square's pixels are not where its vertices lie")

# A spline, in a fresh run: four clicks and a double click on grid points
# make a zigzag control polygon; the curve runs from the first point to the
# last through the midpoints of the inner edges and leaves the inner control
# points aside.
s.stop()
s.start(bars=False)
s.new_drawing()
s.menu((178, 10), (250, 164))  # Draw > Spline
for p in ((849, 651), (921, 363), (993, 651), (1065, 363)):
    s.click(*p)
s.double_click(1137, 651)
s.move(300, 950)
shot = s.shot("spline")
on_curve = all(near(shot, x, y) > 0 for x, y in ((849, 651), (957, 507), (993, 579), (1029, 507), (1137, 651)))
s.check("Draw > Spline draws the curve of the clicked points",
        on_curve and near(shot, 993, 651) <= 1 and near(shot, 921, 363) <= 1,
        "the curve's pixels are not where its control points put them")

# Double lines, in a fresh run: Draw > Parallel Polyline, four clicks and a
# double click draw a band. Draw > Select Points then drags a rectangle over
# the first segment's handle and the arrow keys move it: that segment's band
# moves sideways. Dragged over two centre points, the arrow keys move only
# them.
s.stop()
s.start(bars=False)
s.new_drawing()
band_area = "560x360+380+320"
window_area = "200x80+730+110"  # the double line's window, top right
shot = s.shot("before-double-line")
b0 = light_pixels(shot, band_area)
w0 = light_pixels(shot, window_area)
s.menu((178, 10), (250, 146))  # Draw > Parallel Polyline
w1 = light_pixels(s.shot("double-line-window"), window_area)
s.check("Draw > Parallel Polyline shows the double line's width and shift window",
        w1 > w0 + 10000, f"{w0} light pixels there before, {w1} after")
for p in ((417, 363), (633, 363), (633, 579), (849, 579)):
    s.click(*p)
s.double_click(849, 651)
s.move(300, 950)
shot = s.shot("double-line")
b1 = light_pixels(shot, band_area)
band = strokes_box(shot, "160x40+440+343")
bh = band[1] if band else 0
centre = light_pixels(shot, "3x3+524+362")
s.check("Draw > Parallel Polyline, four clicks and a double click draw a double line",
        b1 > b0 + 400 and bh >= 4 and centre <= 1,
        f"{b0} light pixels before, {b1} after; strokes {bh} high; centre {centre}")
s.menu((178, 10), (250, 67))  # Draw > Select Points
s.drag(505, 345, 545, 381)
s.move(300, 950)
s1 = s.shot("handle-selected")
for _ in range(12):
    s.key("Down")
s.move(300, 950)
shot = s.shot("handle-moved")
up = light_pixels(s1, "100x1+440+359")
down = light_pixels(shot, "100x1+440+359")
moved = light_pixels(shot, "100x1+440+368")
s.check("Select Points takes the segment's handle and the arrow keys shift its band",
        up >= 90 and down <= 10 and moved >= 90,
        f"row 359: {up} light pixels before, {down} after; row 368: {moved}")
# The last two centre points (and the handle between them), nothing else.
before_top = light_pixels(shot, "100x1+440+368")
before_low = light_pixels(shot, "100x1+690+581")
s.menu((178, 10), (250, 67))  # Draw > Select Points
s.drag(610, 565, 870, 595)
for _ in range(12):
    s.key("Down")
s.move(300, 950)
shot = s.shot("points-moved")
after_top = light_pixels(shot, "100x1+440+368")
after_low = light_pixels(shot, "100x1+690+581")
s.check("Select Points over two points: the arrow keys move only them",
        before_low >= 90 and after_low <= 10 and after_top >= 90 and before_top >= 90,
        f"first segment: {before_top} then {after_top}; last but one: {before_low} then {after_low}")
# With the selection tool, a width typed into the window's field keeps the
# keys only until a click in the drawing takes them back: Delete after a
# click on the double line deletes it, and the field shows the typed width.
s.key("ctrl+1")
s.click(870, 112)  # the width field
s.key("ctrl+a")
s.type("6")
s.click(633, 470)  # on the double line's second segment
s.key("Delete")
s.move(300, 950)
shot = s.shot("double-line-deleted")
left = light_pixels(shot, band_area)
s.check("a click in the drawing takes the keys back from the double line's field",
        left <= b0 + 20, f"{b0} light pixels before the double line, {left} after Delete")

# Coordinates typed into the monitor, in a fresh run with the bars shown:
# with the tool bar's first strip shown, a Ctrl-click while drawing a
# rectangle opens the entry fields with the first one ready for typing; X 50
# and Y 100 (inches) place the opposite corner.
s.stop()
s.start(bars=True)
s.new_drawing()
s.menu((90, 9), (130, 784))  # View > Show Strip A
s.key("ctrl+r")
s.click(500, 450)
s.move(560, 500, 0.3)
s.x("keydown", "ctrl")
time.sleep(0.2)
s.x("click", 1)
time.sleep(0.3)
s.x("keyup", "ctrl")
time.sleep(0.5)
s.x("type", "--delay", 80, "50")
s.key("Tab")
s.x("type", "--delay", 80, "100")
s.key("Return")
s.move(1000, 900)
typed = strokes_box(s.shot("typed-corner"), "500x500+300+200")
wt, ht = (typed[0], typed[1]) if typed else (0, 0)
s.check("coordinates typed into the monitor place the rectangle's corner",
        wt > 40 and wt * 18 // 10 < ht < wt * 22 // 10,
        f"strokes {wt}x{ht}, the height should be twice the width")

# The numeric entry panel, in the same run: View > Numeric Entry Panel shows
# it in the tool bar beside the monitor. While a rectangle is drawn from a
# clicked corner, Relative, X 100 and Y 50 (inches) typed into its fields and
# Return place the opposite corner.
s.menu((90, 9), (130, 998))  # View > Numeric Entry Panel
s.key("ctrl+r")
s.click(300, 750)
s.move(360, 800, 0.3)
s.click(690, 98)  # Relative
s.click(640, 76)  # X
s.key("End", *["BackSpace"] * 10)
s.type("100")
s.click(640, 99)  # Y
s.key("End", *["BackSpace"] * 10)
s.type("50")
s.key("Return")
s.move(1000, 900)
panel = s.shot("panel-corner")
typed = strokes_box(panel, "400x200+250+600")
wp, hp = (typed[0], typed[1]) if typed else (0, 0)
s.check("a corner typed into the tool bar's numeric entry panel places the rectangle",
        hp > 20 and hp * 18 // 10 < wp < hp * 22 // 10,
        f"strokes {wp}x{hp}, the width should be twice the height")

# Lines typed as distance and angle, in a fresh run with the bars shown: in
# the numeric entry panel (Relative, Polar, 100 and 30 typed over the fields'
# texts with Ctrl+A, Return) the line goes up to the right at 30 degrees;
# Ctrl+L pressed while a field has the keys chooses the line tool. With View
# > Coordinates: Polar, the digits typed after a line's first click open the
# monitor's entry as distance and angle: 100, Tab, 30 and Return.
s.stop()
s.start(bars=True)
s.new_drawing()
s.menu((90, 9), (130, 784))  # View > Show Strip A
s.menu((90, 9), (130, 998))  # View > Numeric Entry Panel
s.key("ctrl+l")
s.click(300, 750)
s.move(360, 800, 0.3)
s.click(690, 98)  # Relative
s.click(770, 76)  # Polar
s.click(640, 76)  # D
s.key("ctrl+a")
s.type("100")
s.click(640, 99)  # Ang
s.key("ctrl+a")
s.type("30")
s.key("Return")
s.move(1000, 900)
box = lines_box(s.shot("panel-polar"), "500x400+250+450")
w, h = (box[0], box[1]) if box else (0, 0)
s.check("100 at 30 degrees typed into the panel draws the line at 30 degrees",
        w > 60 and 0.45 * w < h < 0.7 * w and box[3] + h > 290,
        f"lines {box}: the height should be 0.58 of the width, ending at the click")
s.click(640, 76)
s.key("ctrl+l")
s.click(700, 600)
s.click(800, 600)
s.move(1000, 900)
box = strokes_box(s.shot("panel-ctrl-l"), "300x100+650+550")
s.check("Ctrl+L typed in the panel's field chooses the line tool", width(box) > 60,
        f"strokes {box}")
s.menu((90, 9), (143, 683))  # View > Coordinates: Polar
s.key("ctrl+l")
s.click(300, 450)
s.move(360, 500, 0.3)
s.x("type", "--delay", 80, "100")
s.key("Tab")
s.x("type", "--delay", 80, "30")
s.key("Return")
s.move(1000, 900)
box = lines_box(s.shot("monitor-polar"), "500x340+250+150")
w2, h2 = (box[0], box[1]) if box else (0, 0)
s.check("100 at 30 degrees typed into the monitor draws the same line",
        abs(w2 - w) <= 4 and abs(h2 - h) <= 4, f"lines {box}, the panel's {w}x{h}")

# Draw > Snap Points... on a free rectangle (three clicks) marks its whole
# outline: the middles of the side between the third and the fourth corner
# (which no click gave) and of the side back to the first.
s.stop()
s.start(bars=False)
s.new_drawing()
s.menu((178, 10), (221, 280))  # Draw > Free Rectangle
s.click(400, 400)
s.click(800, 400)
s.click(800, 600)
s.menu((178, 10), (215, 760))  # Draw > Snap Points...
s.key("Return")
s.key("ctrl+1")
s.click(1000, 900)
shot = s.shot("free-rectangle-snap-points")
lower, left = light_pixels(shot, "7x7+594+593"), light_pixels(shot, "7x7+396+494")
s.check("Draw > Snap Points... marks the middles of all four sides of a free rectangle",
        lower >= 20 and left >= 20, f"{lower} and {left} light pixels where the two marks go")

# The intersection key: with the line tool, "i" over a line binds the cursor
# to it, "i" over a circle crossing it clicks at the crossing nearer the
# cursor, so the new line starts there. In a fresh run: the numeric entry
# panel and the strip of the runs before keep the keys.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+l")
s.click(400, 500)
s.click(900, 500)
s.key("ctrl+k")
s.click(540, 400)
s.click(740, 600)
s.key("ctrl+l")
s.move(450, 507, 0.3)
s.key("i")
s.move(572, 427, 0.3)
s.key("i")
s.click(640, 300)
shot = s.shot("intersection-key")
s.check("the intersection key starts a line where the line and the circle cross",
        all(near(shot, x, y) > 0 for x, y in ((566, 457), (588, 407), (611, 358))),
        "no stroke along the line from the left crossing to the click")

# The space key with the pointer on the first line (the grid moved it to row
# 506) marks its points: a mark appears on its right end.
s.move(850, 506, 0.3)
end = "11x11+898+501"
unmarked = s.shot("space-key-before")
s.key("space")
marked = s.shot("space-key-marks")
n = differing_pixels(unmarked, marked, end)
s.check("the space key over a line marks its end point", n >= 4,
        f"{n} pixels changed round the line's right end")
# The mark is painted over what lies under it (the end's square handle
# too), and a redraw paints the marks after the elements and their handles:
# View > Redraw (F5) shows the end as the key left it.
s.key("F5")
redrawn = s.shot("space-key-redrawn")
n = differing_pixels(marked, redrawn, end)
s.check("a redraw shows the end point's mark as the space key drew it", n == 0,
        f"{n} pixels round the line's right end differ after the redraw")

# Snap to Elements finds points of a curve, not only its stored points: in a
# fresh run with the grid off, a circle by corners about (640, 500) of radius
# 100 and a rounded rectangle from (150, 150) to (450, 350) with corners of
# 60" (90 pixels at this zoom); a line started five pixels outside each at
# 45 degrees, beside the circle and beside the middle of the rectangle's
# upper left corner. The drawing saved as parametric text shows where the
# lines start: on the circle and on the corner's arc (their distance from
# the centre is the radius), not at the clicks.
s.stop()
s.start(bars=False)
s.new_drawing()
s.menu((90, 10), (125, 513))  # View > Snap to Grid, off
s.menu((90, 10), (140, 532))  # View > Snap to Elements, on
s.key("ctrl+k")
s.click(540, 400)
s.click(740, 600)
s.menu((178, 10), (250, 244))  # Draw > Rounded Rectangle, which asks for the radius
s.key("ctrl+a")
s.type("60")
s.key("Return")
s.click(150, 150)
s.click(450, 350)
for start, end in (((715, 575), (800, 660)), ((173, 173), (100, 100))):
    s.key("ctrl+l")
    s.click(*start)
    s.click(*end)
s.key("ctrl+1")
s.click(1000, 950)
s.shot("lines-from-curves", 1)
s.save_as("snap.ptf", kind=((600, 700), (600, 760)))  # Parametric Text Format (*.PTF)
s.key("Return")
time.sleep(1)
s.key("Return")  # the export options' OK
time.sleep(1.5)
ptf = s.drawings / "snap.ptf"
text = ptf.read_text(errors="replace") if ptf.exists() else ""
number = r"\t(-?[0-9.]+)"
corners = number * 2 + r"\n\s*RELATIVE POINT\t2" + number * 2
circle = re.search(r"ELEMENT\tCircle by Corners\n(?:.*\n)*?\s*POINT\t1" + corners, text)
rounded = re.search(r"ELEMENT\tRounded Rectangle\n(?:.*\n)*?\s*CORNER RADIUS" + number +
                    r"\n(?:.*\n)*?\s*POINT\t1" + corners, text)
starts = [(float(x), float(y))
          for x, y in re.findall(r"ELEMENT\tLine\n(?:.*\n)*?\s*POINT\t1" + number * 2, text)]


def off_curve(centre, radius, pixel):
    """How many pixels the nearest line start lies off the circle."""
    return min((abs(((x - centre[0])**2 + (y - centre[1])**2)**0.5 - radius) / pixel
                for x, y in starts), default=None)


if circle and rounded and len(starts) == 2:
    x, y, dx, dy = (float(v) for v in circle.groups())
    pixel = abs(dx) / 200  # the circle is 200 pixels across
    off = off_curve((x + dx / 2, y + dy / 2), abs(dx) / 2, pixel)
    s.check("Snap to Elements: a line started near a circle's outline starts on it", off < 0.25,
            f"the line starts {off:.2f} pixels off the circle")
    r, x, y, dx, dy = (float(v) for v in rounded.groups())
    # The upper left corner's centre lies the radius in from both sides.
    centre = (min(x, x + dx) + r, max(y, y + dy) - r)
    off = off_curve(centre, r, pixel)
    s.check("Snap to Elements: a line started near a rounded corner starts on its arc", off < 0.25,
            f"the line starts {off:.2f} pixels off the corner's arc")
else:
    s.check("Snap to Elements: lines started near curves start on them", False,
            f"no circle, rounded rectangle or two lines in the saved text: {text!r}")

# A selection frame dragged from the drawing onto the horizontal scroll bar
# below it, in a fresh run with the bars shown: the drawing scrolls up under
# the held press, and once let go the bar's track shows nothing of the frame.
s.stop()
s.start(bars=True)
s.new_drawing(2)
s.move(1000, 800)
track = "100x10+600+988"
clean = s.shot("bar-before-drag", 0.5)
s.press(600, 500)
time.sleep(0.2)
s.move(700, 800, 0.2)
s.move(700, 995, 0.3)
time.sleep(1.0)
s.release()
time.sleep(0.5)
s.move(1000, 800)
after = s.shot("bar-after-drag", 0.5)
moved = differing_pixels(clean, after, "600x400+300+500")
s.check("a selection frame held below the drawing scrolls it", moved > 100,
        f"{moved} pixels of the drawing changed")
n = differing_pixels(clean, after, track)
s.check("the selection frame dragged over the scroll bar leaves no trace on it", n < 5,
        f"{n} pixels of the bar's track changed where the frame passed")

# The measuring arrow, in a fresh run: with the line tool's first point
# placed (the grid keeps it on row 506), an arrow points from it to the
# mouse and moves with it: its head's strokes rise above the row where the
# rubber band runs. Once another tool is chosen nothing of the arrow stays,
# and a redraw (F5) finds the screen as it was before the line was begun.
s.stop()
s.start(bars=False)
s.new_drawing()
s.move(1000, 900)
MEASURED = "700x60+350+476"
clean = s.shot("measure-before", 0.5)
s.key("ctrl+l")
s.click(400, 506)
s.move(600, 506, 0.3)
s.move(800, 506, 0.3)
arrow = s.shot("measure-arrow", 0.5)
head = differing_pixels(clean, arrow, "60x4+760+501")
old_head = differing_pixels(clean, arrow, "60x4+560+501")
s.check("an arrow points from the first point to the mouse", head >= 3,
        f"{head} pixels changed above the row beside the mouse")
s.check("the arrow follows the mouse: its old head is gone", old_head == 0,
        f"{old_head} pixels changed above the row where the mouse was before")
s.key("ctrl+1")
s.move(1000, 900)
left = differing_pixels(clean, s.shot("measure-ended", 0.5), MEASURED)
s.check("choosing another tool leaves nothing of the arrow on the screen", left == 0,
        f"{left} pixels changed along the arrow's way")
s.key("F5")
left = differing_pixels(clean, s.shot("measure-redrawn", 0.5), MEASURED)
s.check("a redraw afterwards finds the screen as it was", left == 0,
        f"{left} pixels changed along the arrow's way after the redraw")

# A band under a menu: a rectangle's band drawn up under the Draw menu, the
# menu opened over it and closed with Escape, the band moved on and left
# with Escape: nothing of it stays, where the menu was or beside it.
BAND_AREA = "400x340+160+30"
s.move(1000, 900)
clean = s.shot("menu-band-clean", 0.5)
s.key("ctrl+r")
s.click(480, 330)
s.move(300, 150, 0.2)
s.move(230, 60, 0.3)
s.click(178, 10)  # Draw, its menu over the band's corner
s.shot("menu-band-under-menu")
s.key("Escape")
s.move(400, 200, 0.3)
s.key("Escape")
s.move(1000, 900)
left = differing_pixels(clean, s.shot("menu-band-left", 0.5), BAND_AREA)
s.check("a band that a menu covered leaves nothing on the screen once the menu closes", left == 0,
        f"{left} pixels changed where the band and the menu were")

# The View menu's grid presets, in a fresh run: Grid 3 (6") draws four
# times the dots of Grid 2 (1'), and Grid 5 (1"), under 3 pixels apart at
# this zoom, draws none.
s.stop()
s.start(bars=False)
s.new_drawing()
s.move(1000, 900)
GRID_AREA = "300x300+700+150"
dots = {}
for name, y in (("grid-2", 585), ("grid-3", 603), ("grid-5", 639)):
    s.menu((90, 10), (120, y))  # View > Grid 2, Grid 3, Grid 5
    s.move(1000, 900)
    dots[name] = light_pixels(s.shot(name, 1), GRID_AREA)
s.check("View > Grid 3 draws a grid four times as dense as Grid 2",
        dots["grid-2"] > 100 and 3.3 < dots["grid-3"] / dots["grid-2"] < 4.7, f"grid dots {dots}")
s.check("View > Grid 5, finer than 3 pixels at this zoom, draws no grid", dots["grid-5"] == 0,
        f"grid dots {dots}")


# The arc by centre, in a fresh run with snapping off: its centre, its start
# to the right, then the mouse turns a quarter clockwise. The band shows
# that quarter and not the rest of the circle, and the click makes it.
s.stop()
s.start(bars=False)
s.new_drawing()
s.menu((90, 10), (125, 513))  # View > Snap to Grid, off
s.menu((177, 9), (235, 450))  # Draw > Arc by Centre
s.click(700, 500)
s.click(800, 500)
for degrees in (5, 15, 30, 50, 70, 90):
    s.move(700 + round(130 * math.cos(math.radians(degrees))),
           500 + round(130 * math.sin(math.radians(degrees))))
QUARTER = (771, 571)  # on the circle, half way round the quarter
OTHER = (606, 466)  # on the circle, on the other side
band = s.shot("centre-arc-band")
s.check("the arc by centre's band shows the quarter the mouse turned",
        near(band, *QUARTER) > 0 and near(band, *OTHER) == 0,
        f"{near(band, *QUARTER)} light pixels on the quarter, {near(band, *OTHER)} opposite")
s.click(700, 630)
s.move(1000, 900)
made = s.shot("centre-arc-made")
s.check("the arc made is the quarter its band showed",
        near(made, *QUARTER) > 0 and near(made, *OTHER) == 0,
        f"{near(made, *QUARTER)} light pixels on the quarter, {near(made, *OTHER)} opposite")

# Modify > Mirror across a slanted line: once done, nothing of its band
# (the vertical line it shows before the first click, the axis) stays.
s.menu((224, 10), (263, 192))  # Modify > Mirror
s.move(640, 350, 0.2)
s.click(650, 360)
s.move(700, 300, 0.2)
s.click(760, 250)
s.move(1000, 900)
mirrored = s.shot("mirror-done")
s.key("F5")
redrawn = s.shot("mirror-redrawn")
left = differing_pixels(mirrored, redrawn, AREA)
s.check("Modify > Mirror leaves nothing of its band on the screen", left == 0,
        f"{left} pixels differ from the redrawn view")
s.check("the mirror moved the arc away", near(redrawn, *QUARTER) == 0,
        f"{near(redrawn, *QUARTER)} light pixels where the arc was")

# A rotation whose dialog is cancelled changes nothing, and the mirror is
# still the step Undo takes back.
s.menu((224, 10), (263, 120))  # Modify > Rotate
s.click(700, 500)
s.key("Return")
s.shot("rotate-dialog")
s.key("Escape")
s.key("ctrl+z")
s.move(1000, 900)
back = s.shot("mirror-undone")
s.check("after a cancelled rotation, Undo takes the mirror back",
        near(back, *QUARTER) > 0, f"{near(back, *QUARTER)} light pixels on the quarter")

# Draw > Select Points, a rectangle dragged around a polyline's corner:
# the corner is marked and nothing is changed, so Undo still takes the
# polyline away.
s.move(1000, 900)
empty = s.shot("select-points-empty")
s.key("ctrl+y")
s.click(200, 600)
s.click(400, 600)
s.double_click(400, 750)
s.move(1000, 900)
drawn = s.shot("select-points-polyline")
s.menu((178, 9), (214, 66))  # Draw > Select Points
s.drag(385, 585, 415, 615)
s.move(1000, 900)
marked = s.shot("select-points-marked")
s.key("ctrl+z")
s.move(1000, 900)
undone = s.shot("select-points-undone")
POLYLINE = "260x200+180+580"
s.check("a rectangle dragged with Select Points marks the corner and keeps the polyline",
        differing_pixels(empty, drawn, POLYLINE) > 0 and differing_pixels(drawn, marked, POLYLINE) > 0
        and differing_pixels(empty, marked, POLYLINE) > 0,
        f"{differing_pixels(empty, drawn, POLYLINE)} pixels drawn, "
        f"{differing_pixels(drawn, marked, POLYLINE)} changed by the marking")
s.check("after marking vertices, Undo takes the polyline away",
        differing_pixels(empty, undone, POLYLINE) == 0,
        f"{differing_pixels(empty, undone, POLYLINE)} pixels differ from the empty drawing")

s.finish()
