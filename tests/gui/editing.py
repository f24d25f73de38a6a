"""Editing: a user fillets two lines (the radius asked in a dialog), trims two
crossing lines back to their crossing and undoes it, breaks a line
between two crossings and undoes it, breaks the clicked ends off an ellipse
and an elliptical arc, mirrors an arc and undoes it, aligns three rectangles
on their left edges and on their top edges (through the menu, with nothing
selected the menu stays off, and through the align window), drags a group of
two lines by one of them, names a group through Edit > Name..., links two
lines into one path (Edit > Link Paths) and moves the path's end, selects
a rectangle through the selection window, and cuts a rectangle by a line."""

import time

from driver import (AREA, Session, differing_pixels, handles_box, light_pixels, pixel, strokes_box,
                    width)

s = Session("editing")

# Modify > Fillet: two lines meeting at a corner, both selected; the menu
# item asks for the radius in its dialog, and OK closes it.
s.start(bars=False)
s.new_drawing()
s.key("ctrl+l")
s.click(849, 651)
s.click(993, 651)
s.key("ctrl+l")
s.click(993, 651)
s.click(993, 795)
s.key("ctrl+a")
s.move(300, 950)
before = s.shot("before-fillet")
s.menu((224, 10), (263, 352))  # Modify > Fillet...
shot = s.shot("fillet-dialog", 1)
n = differing_pixels(before, shot, "400x200+440+280")
s.check("Modify > Fillet on two lines asks for the radius",
        n > 2000 and pixel(shot, 620, 300) == "000080",
        f"{n} pixels changed where the dialog shows, caption {pixel(shot, 620, 300)}")
s.key("Return")
s.move(300, 950)
shot = s.shot("fillet-confirmed", 1)
n = differing_pixels(before, shot, "400x200+440+280")
s.check("and OK closes the dialog", n < 200 and pixel(shot, 620, 300) != "000080",
        f"{n} pixels still differ there, caption {pixel(shot, 620, 300)}")

# Modify > Trim, in a fresh run: two crossing lines are cut back to their
# crossing by a click on the part of each that stays, and one Undo brings
# both lines back whole.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+l")
s.click(700, 500)
s.click(1000, 500)
s.key("ctrl+l")
s.click(850, 350)
s.click(850, 650)
s.move(300, 950)
before = s.shot("before-trim", 1)
s.menu((224, 10), (263, 236))  # Modify > Trim
# The lines lie on the grid: the horizontal one at y 506, the vertical one
# at x 849.
s.click(760, 506)
s.click(849, 420)
s.move(300, 950)
shot = s.shot("trimmed", 1)
gone_right = differing_pixels(before, shot, "100x9+900+502")
gone_below = differing_pixels(before, shot, "9x100+845+540")
kept_left = differing_pixels(before, shot, "100x9+720+502")
kept_above = differing_pixels(before, shot, "9x100+845+370")
s.check("Modify > Trim cuts two crossing lines back to their crossing",
        gone_right > 50 and gone_below > 50 and kept_left < 10 and kept_above < 10,
        f"changed: right {gone_right}, below {gone_below}, left {kept_left}, above {kept_above}")
s.key("ctrl+z")
s.move(300, 950)
# Compared inside the lines' ends: the undone lines come back selected, so
# their end handles show where only the last drawn line had them before.
n = differing_pixels(before, s.shot("trim-undone", 1), "260x260+720+370")
s.check("and one Undo brings both lines back", n < 10, f"{n} pixels differ")

# Three rectangles drawn one under another in a fresh run, all selected
# and aligned by Edit > Align > Left Edges: every left edge lies on the
# first one's.
s.stop()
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

# In a fresh run the same three rectangles go to the top edge of the
# highest one by Edit > Align > Top Edges (the first item below the
# separator), and nothing moves sideways.
def three_rectangles():
    s.stop()
    s.start(bars=False)
    s.new_drawing()
    for a, b in (((417, 363), (533, 419)), ((489, 459), (633, 515)), ((453, 555), (561, 611))):
        s.key("ctrl+r")
        s.click(*a)
        s.click(*b)
    s.key("ctrl+a")


def edge_near(shot, x, y):
    """Whether a line crosses the column x within 3 pixels of y."""
    return any(pixel(shot, x, v) == "FFFFFF" for v in range(y - 3, y + 4))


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

# Modify > Smooth, in a fresh run, turns a rectangle into a spline: its
# corners round off.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+r")
s.click(417, 363)
s.click(633, 579)
s.key("ctrl+1")
s.key("ctrl+a")
s.click(1000, 200)
square = s.shot("square-to-smooth", 1)
s.key("ctrl+a")
s.menu((224, 10), (263, 388))  # Modify > Smooth
s.click(1000, 200)
smooth = s.shot("smoothed", 1)
corner = [edge_near(x, 425, 363) for x in (square, smooth)]
side = [edge_near(x, 525, 579) for x in (square, smooth)]
s.check("Modify > Smooth rounds the rectangle's corners off",
        corner == [True, False] and side == [True, True],
        f"near the corner before and after: {corner}; the lower side's middle {side}")

# Modify > Cut by Line: a rectangle and a line across it, drawn last, both
# selected. The rectangle becomes two pieces, left selected while the line
# is not: Delete then takes the pieces (the rectangle's sides go) and leaves
# the line; Undo brings the pieces back. (The sides are looked at between
# the grid's dots, which lie on the rectangle's columns.)
s.new_drawing()
s.key("ctrl+r")
s.click(417, 363)
s.click(633, 579)
s.key("ctrl+l")
s.click(525, 291)
s.click(525, 651)
s.key("ctrl+1")
s.key("ctrl+a")
s.menu((224, 10), (263, 460))  # Modify > Cut by Line
s.key("Delete")
s.click(1000, 200)
cut = s.shot("cut-and-deleted", 1)
s.check("Modify > Cut by Line leaves the line and makes pieces of the rectangle",
        not edge_near(cut, 417, 480) and not edge_near(cut, 633, 480)
        and edge_near(cut, 525, 300) and edge_near(cut, 525, 480),
        f"left side {edge_near(cut, 417, 480)}, right side {edge_near(cut, 633, 480)}, "
        f"line {edge_near(cut, 525, 300)} {edge_near(cut, 525, 480)}")
s.key("ctrl+z")
s.click(1000, 200)
back = s.shot("cut-pieces-back", 1)
s.check("and Undo brings the pieces back",
        edge_near(back, 417, 480) and edge_near(back, 633, 480),
        f"left side {edge_near(back, 417, 480)}, right side {edge_near(back, 633, 480)}")

# Cut by Line undone and redone: the cut pieces are selected and show
# handles where the line crosses the rectangle's top; Undo gives the whole
# rectangle back (no handle there), Redo cuts it again.
s.key("ctrl+a")
s.key("Delete")
s.key("ctrl+r")
s.click(417, 363)
s.click(633, 579)
s.key("ctrl+l")
s.click(525, 291)
s.click(525, 651)
s.key("ctrl+1")
s.key("ctrl+a")
s.menu((224, 10), (263, 460))  # Modify > Cut by Line
CROSSING = "16x16+517+355"
crossings = [handles_box(s.shot("cut-handles", 1), CROSSING)]
s.key("ctrl+z")
crossings.append(handles_box(s.shot("cut-undone-handles", 1), CROSSING))
s.key("ctrl+z")
crossings.append(handles_box(s.shot("cut-redone-handles", 1), CROSSING))
s.check("Cut by Line, undone and redone, cuts the rectangle again",
        width(crossings[0]) > 0 and width(crossings[1]) == 0 and width(crossings[2]) > 0,
        f"handles where the line crosses the top: after the cut, the undo, the redo: {crossings}")

# Groups, in a fresh run: two lines selected and grouped (Ctrl+G); a press
# on one line and a drag move the whole group; Undo puts it back.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+l")
s.click(560, 500)
s.click(720, 500)
s.key("ctrl+l")
s.click(560, 600)
s.click(720, 600)
s.key("ctrl+a")
s.key("ctrl+g")
s.key("ctrl+1")
s.click(1000, 950)
g = strokes_box(s.shot("grouped"), AREA) or (0, 0, 0, 0)
s.check("two lines are drawn and grouped", g[0] >= 150 and g[1] >= 85, f"strokes {g[0]}x{g[1]}")
# The press lands on the lower line, halfway along.
px, py = 8 + g[2] + g[0] // 2, 48 + g[3] + g[1] - 1
s.press(px, py)
time.sleep(0.2)
s.move(px + 50, py + 30, 0.2)
s.move(px + 100, py + 60, 0.3)
s.release()
s.move(1000, 950)
m = strokes_box(s.shot("group-dragged", 1), AREA) or (0, 0, 0, 0)
# The move snaps to the grid, and the selected group shows handles at its
# ends: both lines went the same way, about the distance dragged.
dx, dy = m[2] - g[2], m[3] - g[3]
s.check("a drag on one line moves the whole group",
        80 <= dx <= 110 and 45 <= dy <= 75 and m[1] == g[1],
        f"strokes {m[0]}x{m[1]} at {m[2]},{m[3]}; were {g[0]}x{g[1]} at {g[2]},{g[3]}")
s.key("ctrl+z")
s.move(1000, 950)
u = strokes_box(s.shot("group-move-undone", 1), AREA) or (0, 0, 0, 0)
s.check("Undo puts the group back",
        abs(u[2] - g[2]) <= 2 and abs(u[0] - g[0]) <= 4 and u[3] == g[3] and u[1] == g[1],
        f"strokes {u[0]}x{u[1]} at {u[2]},{u[3]}; were {g[0]}x{g[1]} at {g[2]},{g[3]}")

# Edit > Name... on a group of two rectangles proposes its name; a typed
# name is kept: the dialog proposes it the next time.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+r")
s.click(417, 363)
s.click(633, 579)
s.key("ctrl+r")
s.click(561, 507)
s.click(777, 723)
s.key("ctrl+a", "ctrl+g")
time.sleep(0.5)
NAME_ITEM = (90, 424)  # Edit > Name...
NAME_FIELD = "300x16+484+356"
s.menu((50, 9), NAME_ITEM)
first = s.shot("name-proposed", 1)
s.type("Kitchen")
s.key("Return")
time.sleep(0.5)
s.menu((50, 9), NAME_ITEM)
again = s.shot("name-kept", 1)
s.key("Escape")
n = differing_pixels(first, again, NAME_FIELD)
s.check("Edit > Name... names the group: the typed name is proposed the next time",
        pixel(first, 490, 364) != "C0C0C0" and n > 30, f"{n} pixels of the name field differ")

# Edit > Link Paths, in a fresh run: two lines meeting end to end become
# one path, selected with handles at its ends and its joint (a group would
# show the corners of its box); a click on it selects it whole. Select
# Points on its free end and the arrow keys move that end; after a click
# away the path runs through the new end.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+l")
s.click(560, 500)
s.click(720, 500)
s.key("ctrl+l")
s.click(720, 500)
s.click(720, 600)
s.key("ctrl+a")
s.menu((52, 9), (100, 289))  # Edit > Link Paths
s.move(1000, 950)
shot = s.shot("linked", 1)
joint, free = handles_box(shot, "14x14+711+497"), handles_box(shot, "14x14+552+585")
s.check("Edit > Link Paths makes one path of the two lines: handles at its joint, none at a box corner",
        width(joint) >= 2 and width(free) == 0, f"joint {joint}, box corner {free}")
s.key("ctrl+1")
s.click(1000, 950)
s.click(640, 504)
s.move(1000, 950)
box = handles_box(s.shot("linked-picked", 1), "300x140+540+480")
s.check("a click on one line selects the linked path whole", box is not None and
        box[0] >= 150 and box[1] >= 80, f"handles at {box}")
s.click(1000, 950)
s.menu((178, 10), (250, 67))  # Draw > Select Points
s.drag(700, 580, 735, 610)
for _ in range(6):
    s.key("Right")
s.key("ctrl+1")
s.click(1000, 950)
s.click(640, 504)
s.move(1000, 950)
shot = s.shot("linked-end-moved", 1)
box = handles_box(shot, "300x140+540+480")
old = light_pixels(shot, "3x50+717+530")
s.check("moving the free end of a linked line: the path runs through the new end",
        box is not None and box[0] >= 250 and old <= 2,
        f"handles at {box}; {old} light pixels where the old end was")

# The selection window, in a fresh run: a rectangle drawn and deselected;
# View > Selection Window, its Layer box ticked (any layer) and Select
# select the rectangle: its handles show.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+r")
s.click(560, 460)
s.click(720, 560)
s.key("ctrl+1")
s.click(1000, 200)
s.menu((90, 9), (127, 907))  # View > Selection Window
time.sleep(1)
s.click(454, 116)  # Layer
s.click(692, 425)  # Select
box = handles_box(s.shot("selection-window-selected", 1), "260x60+520+530")
s.check("the selection window's Layer box and Select select the rectangle", width(box) > 100,
        f"handles at {box}")
# The window floats beside the drawing, which holds the keys: a click in its
# Name field hands them to the field, and the typed name shows there.
NAME_FIELD = "190x12+542+134"
s.click(1000, 200)
before = s.shot("selection-window-name-empty", 0.5)
s.click(640, 140)  # the Name field
s.type("Door")
d = differing_pixels(before, s.shot("selection-window-name-typed", 0.5), NAME_FIELD)
s.check("a name typed after a click in the selection window's Name field shows there", d > 20,
        f"{d} pixels of the Name field changed")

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

# Modify > Break, in a fresh run: a line crossed by two others, all three
# selected, clicked between the crossings loses the part between them; the
# use ends with the selection tool, and one Undo brings the line back whole.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+l")
s.click(700, 500)
s.click(1000, 500)
s.key("Return")
for x in (850, 950):
    s.key("ctrl+l")
    s.click(x, 350)
    s.click(x, 650)
    s.key("Return")
s.key("ctrl+1", "ctrl+a")
s.move(300, 950)
before = s.shot("before-break", 1)
s.menu((224, 10), (263, 308))  # Modify > Break
s.click(900, 506)
s.key("ctrl+1")
s.move(300, 950)
shot = s.shot("broken", 1)
gap = differing_pixels(before, shot, "80x9+860+502")
kept = differing_pixels(before, shot, "100x9+730+502")
s.check("Modify > Break takes out the part of the line between the crossings",
        gap > 50 and kept < 10, f"changed: between {gap}, left {kept}")
s.key("ctrl+z")
s.move(300, 950)
n = differing_pixels(before, s.shot("break-undone", 1), "80x9+860+502")
s.check("and one Undo after the use brings the line back whole", n < 10, f"{n} pixels differ")
# Backspace during a use takes the last break back and deletes nothing.
s.key("ctrl+a")
s.menu((224, 10), (263, 308))  # Modify > Break
s.click(900, 506)
s.key("BackSpace")
s.key("ctrl+1")
s.move(300, 950)
n = differing_pixels(before, s.shot("break-taken-back", 1), "400x320+680+340")
s.check("Backspace during a break takes the break back and keeps the lines", n < 10,
        f"{n} pixels differ")

# Modify > Break on curves, in a fresh run: an ellipse and an elliptical arc,
# each crossed by a line, all selected; a click on the ellipse's right end
# and one on the arc's takes those pieces away, as for a circle, and the rest
# of each curve stays.
s.stop()
s.start(bars=False)
s.new_drawing()
s.menu((178, 10), (250, 414))  # Draw > Free Ellipse
for x, y in ((500, 500), (700, 500), (500, 400)):
    s.click(x, y)
s.menu((178, 10), (250, 468))  # Draw > Elliptical Arc
for x, y in ((900, 500), (1100, 500), (900, 400), (800, 413)):
    s.click(x, y)
for x, y in ((1000, 380), (1150, 500), (1000, 620)):
    s.move(x, y, 0.2)
s.click(800, 587)
for x in (600, 1000):
    s.key("ctrl+l")
    s.click(x, 300)
    s.click(x, 700)
s.key("ctrl+1", "ctrl+a")
s.move(300, 950)
before = s.shot("curves-before-break", 1)
s.menu((224, 10), (263, 308))  # Modify > Break
s.click(700, 500)
s.click(1100, 500)
s.key("ctrl+1")
s.move(300, 950)
shot = s.shot("curves-broken", 1)
caps = [differing_pixels(before, shot, area) for area in ("16x60+688+470", "16x60+1088+470")]
rest = [differing_pixels(before, shot, area) for area in ("16x60+292+470", "60x16+470+392",
                                                          "60x16+870+392")]
s.check("Modify > Break takes away the clicked end of an ellipse and of an elliptical arc",
        min(caps) > 20 and max(rest) < 10, f"changed: clicked ends {caps}, the rest {rest}")

# Modify > Mirror on an arc by centre, in a fresh run: the quarter on the
# right of its centre shows on the left of the vertical axis through the
# centre, and Undo gives back the quarter on the right, not the other three
# quarters of its circle.
s.stop()
s.start(bars=False)
s.new_drawing()
s.menu((178, 10), (250, 450))  # Draw > Arc by Centre
s.click(700, 500)
s.click(800, 500)
s.click(700, 400)
s.key("ctrl+1", "ctrl+a")
s.move(300, 950)
RIGHT, LEFT = "80x80+712+415", "80x80+618+415"
drawn_arc = s.shot("arc-before-mirror", 1)
# The grid's dots alone, where no arc runs yet.
grid = light_pixels(drawn_arc, LEFT)
s.menu((224, 10), (237, 191))  # Modify > Mirror
s.click(700, 500)
s.click(700, 300)
s.key("ctrl+1")
s.move(300, 950)
shot = s.shot("arc-mirrored", 1)
left, right = light_pixels(shot, LEFT), light_pixels(shot, RIGHT)
s.check("Modify > Mirror shows an arc's quarter on the other side of the axis",
        left >= grid + 40 and right < grid + 10,
        f"{left} light pixels left of the axis, {right} right of it, {grid} of the grid")
s.key("ctrl+z")
s.key("ctrl+1")
s.move(300, 950)
shot = s.shot("arc-mirror-undone", 1)
left, changed = light_pixels(shot, LEFT), differing_pixels(drawn_arc, shot, RIGHT)
s.check("and Undo gives back the quarter as it was drawn", left < grid + 10 and changed < 10,
        f"{left} light pixels left of the axis ({grid} of the grid), {changed} pixels differ "
        "on the right")

s.finish()
