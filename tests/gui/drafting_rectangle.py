"""Drafting a rectangle: a user draws a rectangle, deletes it and takes it
back with Undo (the Edit menu's renamed Undo item shows its keyboard
letter), nudges it with the arrow keys with Shift held and not, cuts,
pastes and copies it with the Windows edit keys, and makes rotated copies
of it that one Undo removes."""

import time

from driver import AREA, Session, light_pixels, run, strokes_box, width

s = Session("drafting_rectangle")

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

s.finish()
