"""Drafting curves: a user draws a circle by centre and point (its rubber
band following the mouse), an arc through three points that is then
dragged, and a spline through clicked control points; draws an arc by
centre whose band shows the arc it makes, mirrors it across a slanted line
without a trace of the band, and takes the mirror back with Undo after a
rotation whose dialog was cancelled; marks a polyline's corner with Select
Points by a drag, and Undo still takes the polyline away."""

import math
import time

from driver import AREA, Session, differing_pixels, light_pixels, near

s = Session("drafting_curves")

# Curves, in a fresh run: a circle by centre and point, then an arc through
# three points that is selected and dragged.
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
