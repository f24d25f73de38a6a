"""Reshaping: a user smooths a rectangle's corners off into a spline, and cuts
a rectangle by a line into pieces, deletes them and takes them back with
Undo."""

from driver import Session, edge_near, handles_box, width

s = Session("editing_smooth_cut")

# Modify > Smooth, in a fresh run, turns a rectangle into a spline: its
# corners round off.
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

s.finish()
