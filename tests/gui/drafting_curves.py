"""Drafting curves: a user draws a circle by centre and point (its rubber
band following the mouse), an arc through three points that is then
dragged, and a spline through clicked control points."""

import time

from driver import Session, light_pixels, near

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

s.finish()
