"""Drafting regular polygons: a user draws a pentagon after a side count of 2
is refused, then a triangle and a square with the count typed into the
side-count window that floats above the drawing."""

import time

from driver import Session, differing_pixels, near

s = Session("drafting_polygons")

# A regular polygon: choosing the tool asks for the side count; 5 typed and
# confirmed, two clicks on grid points draw a pentagon about the first with
# a vertex at the second.
s.start(bars=False)
s.new_drawing()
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

s.finish()
