"""Sweeping: a user draws a section in Drafting, chooses Modify > Sweep
Selection in Modelling, picks the section in the Sweep Sections window that
comes up, and draws a polyline there: the polyline becomes the rail of a
solid with the section's width, which the modelling plan and the 3D view
show. Then, in a fresh run: a rail drawn in Modelling is a solid at once,
and Sweep Selection on it says why nothing was swept; a rail drawn in
Drafting and swept there with Sweep Selection becomes a solid."""

import time

from driver import AREA, Session, colour_pixels, differing_pixels, light_pixels, strokes_box

s = Session("sweep")


def draw_section():
    """The section: a small square drawn in Drafting (Ctrl+2)."""
    s.key("ctrl+2")
    s.key("ctrl+r")
    s.click(600, 450)
    s.click(640, 490)


def draw_rail(y, end):
    """A rail: Draw > Polyline (Ctrl+Y), two clicks along y and a double
    click at `end`."""
    s.key("ctrl+y")
    s.click(400, y)
    s.click(700, y)
    s.double_click(*end)
    s.move(1000, 1010)


def sweep_selection():
    s.modify_scrolled()
    s.click(260, 162)  # Modify > Sweep Selection
    s.move(1000, 1010)


s.start(bars=False)
s.new_drawing()
draw_section()

# Modelling (Ctrl+3), Modify > Sweep Selection with nothing selected: the
# sweep becomes the construction mode and the Sweep Sections window lists
# the square, which a click on its row picks.
s.key("ctrl+3")
s.move(1000, 1010)
sweep_selection()
FIRST_ROW = "160x12+312+98"
listed = colour_pixels(s.shot("sweep-sections", 1), FIRST_ROW, "FFFFFF")
s.check("Modify > Sweep Selection shows the Sweep Sections window with the square in it",
        listed > 8, f"{listed} white pixels of text in the first row")
s.click(345, 104)  # the square's row
s.click(700, 900)  # the drawing window comes forward
s.move(1000, 1010)
empty = s.shot("plan-before-rail", 1)

# The rail: Draw > Polyline (Ctrl+Y), two clicks and a double click. Swept,
# its outline in plan is a band as wide as the section along the first
# segment, where a line alone would be one pixel high.
draw_rail(700, (850, 550))
plan = s.shot("plan-swept", 1.5)
changed = differing_pixels(empty, plan, AREA)
band = strokes_box(plan, "200x80+450+680") or (0, 0, 0, 0)
s.check("the polyline drawn in sweep mode becomes a solid with the section's width in plan",
        changed > 500 and 20 <= band[1] <= 60,
        f"{changed} pixels changed; the band along the first segment {band[0]}x{band[1]}")

# The 3D view (Ctrl+4) shows the solid seen from the front, in the pane's
# middle band, below the Sweep Sections window.
BELOW_WINDOW = "1240x450+8+420"
s.key("ctrl+4")
time.sleep(1.5)
s.move(1000, 1010)
view = s.shot("swept-3d-view", 1.5)
lit = light_pixels(view, BELOW_WINDOW)
w, h, x, y = strokes_box(view, BELOW_WINDOW) or (0, 0, 0, 0)
s.check("the 3D view shows the swept solid", lit > 800 and w > 300 and h >= 20,
        f"{lit} light pixels; the solid's edges span {w}x{h}+{x}+{y}")

# A fresh run: the section and a polyline drawn in Modelling, which is
# extruded at once and stays selected.
s.restart()
s.new_drawing()
draw_section()
s.key("ctrl+3")
draw_rail(700, (850, 550))
solid = s.shot("rail-drawn-in-modelling", 1.5)

# Modify > Sweep Selection: a solid is no rail, and an alert says so.
sweep_selection()
told = s.shot("rail-refused", 1.5)
CAPTION = "380x12+445+294"
MESSAGE = "360x40+450+322"
caption = colour_pixels(told, CAPTION, "000080")
face = colour_pixels(told, MESSAGE, "C0C0C0")
text = 360 * 40 - face
s.check("Sweep Selection on a rail drawn in Modelling shows an alert that says why",
        caption > 3000 and face > 8000 and text > 300,
        f"{caption} caption pixels; message area {face} pixels of the alert's face, {text} of text")
s.key("Return")
s.move(1000, 1010)
after = s.shot("rail-refused-dismissed", 1.5)
BELOW_ALERT = "1240x450+8+470"
changed = differing_pixels(solid, after, BELOW_ALERT)
s.check("nothing was swept: the plan shows the extruded rail as it was", changed < 50,
        f"{changed} pixels changed below the alert")

# Back in Drafting (the drawing window forward by its title bar), a polyline
# drawn there, selected, and swept with Sweep Selection. Drafting hides the
# solids once Modelling was shown; the Modelling plan shows the swept rail:
# a band as wide as the section along its first segment, where the line
# alone is one pixel high.
s.click(900, 32)
s.key("ctrl+2")
draw_rail(860, (850, 780))
s.shot("rail-drawn-in-drafting", 1.5)
sweep_selection()
s.shot("rail-swept-in-drafting", 1.5)
s.click(900, 32)
s.key("ctrl+3")
s.move(1000, 1010)
swept = s.shot("rail-swept-seen-in-modelling", 1.5)
changed = differing_pixels(after, swept, AREA)
band = strokes_box(swept, "200x80+450+840") or (0, 0, 0, 0)
s.check("Sweep Selection on a rail drawn in Drafting sweeps the section along it",
        changed > 500 and 20 <= band[1] <= 60,
        f"{changed} pixels changed in the Modelling plan; the band along the first segment "
        f"{band[0]}x{band[1]}")

s.finish()
