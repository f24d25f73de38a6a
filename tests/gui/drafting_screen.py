"""What drafting leaves on the screen: a user drags a selection frame out of
the drawing onto the scroll bar below it, where the drawing scrolls and the
frame leaves no trace on the bar; while a line is begun, an arrow from its
first point follows the mouse and leaves no trace once the tool is left; a
rectangle's band that a menu covered leaves none either; and the View
menu's grid presets draw their dots, the finest too fine to draw at the
zoom of a new drawing; and Undo after a save brings back the element deleted
before it, not another."""

import time

from driver import Session, differing_pixels, light_pixels, strokes_box, width

s = Session("drafting_screen")

# A selection frame dragged from the drawing onto the horizontal scroll bar
# below it, in a fresh run with the bars shown: the drawing scrolls up under
# the held press, and once let go the bar's track shows nothing of the frame.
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

# Undo after a save: three rectangles side by side, the middle one selected
# and deleted, the drawing saved with Ctrl+S under a typed name, then
# Ctrl+Z: the middle one comes back and the right-hand one is still there.
s.key("ctrl+a")
s.key("Delete")
THIRDS = ("200x200+200+380", "200x200+540+380", "200x200+880+380")
for left in (220, 560, 900):
    s.key("ctrl+r")
    s.click(left, 400)
    s.click(left + 160, 560)
s.key("ctrl+1")
s.click(1000, 900)
shot = s.shot("three-rectangles")
drawn = [strokes_box(shot, area) for area in THIRDS]
middle = drawn[1]
s.click(540 + middle[2] + middle[0] // 2 if middle else 640, 380 + (middle[3] if middle else 20))
s.key("Delete")
shot = s.shot("middle-deleted")
left = [strokes_box(shot, area) for area in THIRDS]
s.check("Delete takes the middle rectangle away and leaves the others",
        width(left[1]) <= 1 and width(left[0]) > 100 and width(left[2]) > 100,
        f"strokes {left}, drawn {drawn}")
s.key("ctrl+s")
time.sleep(0.6)
s.name_file("three")
s.key("Return")
time.sleep(1.5)
s.key("ctrl+z")
s.move(1000, 900)
shot = s.shot("undone-after-save")
undone = [strokes_box(shot, area) for area in THIRDS]
# The middle one comes back selected: its handles shorten its strokes a
# little, so the boxes are compared to a few pixels.
same = all(a and b and all(abs(p - q) <= 6 for p, q in zip(a, b)) for a, b in zip(undone, drawn))
s.check("Undo after saving brings the middle rectangle back and keeps the right-hand one",
        same and all(width(b) > 100 for b in drawn), f"strokes {undone}, drawn {drawn}")

s.finish()
