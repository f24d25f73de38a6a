"""Groups and paths: a user drags a group of two lines by one of them and
takes it back with Undo, names a group through Edit > Name..., links two
lines into one path (Edit > Link Paths) that a click selects whole, and
moves the path's free end."""

import time

from driver import AREA, Session, differing_pixels, handles_box, light_pixels, pixel, strokes_box, width

s = Session("editing_groups")

# Groups, in a fresh run: two lines selected and grouped (Ctrl+G); a press
# on one line and a drag move the whole group; Undo puts it back.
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
# one path, selected and shown at once with the handles of the corners of
# its box (the corner where no line runs too), nothing of the lines'
# handles left; a click on it selects it whole. Select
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
joint, free = handles_box(shot, "14x14+711+497"), handles_box(shot, "24x24+548+588")
s.check("Edit > Link Paths makes one path of the two lines, shown at once with its box corners' handles",
        width(joint) >= 2 and width(free) >= 2, f"joint {joint}, box corner {free}")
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

s.finish()
