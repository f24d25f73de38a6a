"""Aligning: a user aligns three rectangles on their left edges and on their
top edges through Edit > Align (with nothing selected it stays off), and
through the align window, whose rows show only the last button pressed as
pressed, on their top edges and on their left edges."""

import time

from driver import Session, differing_pixels, edge_near, handles_box, pixel

s = Session("editing_align")

# Three rectangles drawn one under another in a fresh run, all selected
# and aligned by Edit > Align > Left Edges: every left edge lies on the
# first one's.
s.start(bars=False)
s.new_drawing()
for a, b in (((417, 363), (533, 419)), ((489, 459), (633, 515)), ((453, 555), (561, 611))):
    s.key("ctrl+r")
    s.click(*a)
    s.click(*b)
s.key("ctrl+a")
s.click(52, 9)
s.move(70, 388, 1)  # Edit > Align
s.move(250, 388, 0.3)
s.click(375, 388)  # Left Edges
s.click(1000, 200)
shot = s.shot("aligned-left", 1)
left = [pixel(shot, 417, y) for y in (391, 487, 583)]
old = [pixel(shot, 489, 487), pixel(shot, 453, 583)]
s.check("Edit > Align > Left Edges puts the three left edges on one line",
        left == ["FFFFFF"] * 3 and old == ["000000"] * 2, f"left edges {left}, old {old}")


def three_rectangles():
    s.stop()
    s.start(bars=False)
    s.new_drawing()
    for a, b in (((417, 363), (533, 419)), ((489, 459), (633, 515)), ((453, 555), (561, 611))):
        s.key("ctrl+r")
        s.click(*a)
        s.click(*b)
    s.key("ctrl+a")


# In a fresh run the same three rectangles go to the top edge of the
# highest one by Edit > Align > Top Edges (the first item below the
# separator), and nothing moves sideways.
three_rectangles()
s.click(52, 9)
s.move(70, 388, 1)  # Edit > Align
s.move(250, 388, 0.3)
s.click(375, 522)  # Top Edges
s.click(1000, 200)
shot = s.shot("aligned-top", 1)
top = [edge_near(shot, x, 363) for x in (470, 600, 545)]
old = [edge_near(shot, 600, 459), edge_near(shot, 545, 555)]
kept = [pixel(shot, 489, 390), pixel(shot, 453, 390)]
s.check("Edit > Align > Top Edges puts the three top edges on one line",
        top == [True] * 3 and old == [False] * 2 and kept == ["FFFFFF"] * 2,
        f"top edges {top}, old {old}, left edges kept {kept}")

# With nothing selected Edit > Align is off: resting on it opens nothing.
s.click(52, 9)
s.move(70, 388, 1)
shot = s.shot("align-off", 1)
s.key("Escape")
s.key("Escape")
s.check("Edit > Align stays closed with nothing selected", pixel(shot, 520, 600) == "000000",
        f"where its items would show: {pixel(shot, 520, 600)}")

# The align window (Edit > Align Window): the upper row works up and down,
# the lower one across. Of the upper row's buttons only the last one pressed
# shows pressed; with the top edges button Apply lines the tops up.
three_rectangles()
s.menu((52, 9), (100, 405))  # Edit > Align Window
s.move(700, 800)
fresh = s.shot("align-window", 1)
s.click(312, 132)  # the upper row's centres button
s.click(286, 132)  # its top edges button
s.move(700, 800)
pressed = s.shot("align-window-pressed", 1)
n = differing_pixels(fresh, pressed, "24x24+300+120")
m = differing_pixels(fresh, pressed, "24x24+274+120")
s.check("a button of a row let go for another looks as before", n < 5 and m > 20,
        f"{n} pixels of the let-go button differ, {m} of the pressed one")
s.click(416, 190)  # Apply
s.click(1000, 200)
shot = s.shot("window-aligned-top", 1)
top = [edge_near(shot, x, 363) for x in (470, 600, 545)]
s.check("the align window's top edges button lines the tops up", top == [True] * 3,
        f"top edges {top}")

# The align window, in a fresh run: two rectangles selected; Edit > Align
# Window, the picture of left edges in its lower row (the row that works
# across) and Apply move the lower rectangle's left edge under the upper
# one's.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+r")
s.click(400, 300)
s.click(500, 360)
s.key("ctrl+r")
s.click(450, 500)
s.click(600, 560)
s.key("ctrl+1", "ctrl+a")
s.menu((50, 9), (90, 406))  # Edit > Align Window
time.sleep(1)
s.click(282, 159)  # left edges
s.click(415, 189)  # Apply
time.sleep(1)
s.move(1000, 1000)
box = handles_box(s.shot("align-window-left-edges", 1), "400x120+350+470")
left = box[2] + 350 if box else 0
s.check("the align window's left-edges picture and Apply align the left edges", abs(left - 400) <= 6,
        f"the lower rectangle's handles at {box} (its left edge at {left}, the upper one's at 400)")

s.finish()
