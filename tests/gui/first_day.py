"""A drafter's first day: a click near a rectangle's corner starts a line on
it; a new element is the only selection; a cancelled Snap Points... leaves
the drawing and Undo; the tool bar's Snap box is the menu's Snap to Grid;
Save As opens a folder on a double click; a PNG chosen by two clicks is
written as a PNG."""

import time

from driver import AREA, FILE_MENU, SAVE_AS, Session, _number, light_pixels, run, strokes_box, width

s = Session("first_day")

VIEW = (86, 9)
SNAP_TO_GRID = (120, 514)
SNAP_TO_ELEMENTS = (120, 532)


def dark_in(shot, area):
    """Dark pixels in the area WxH+X+Y: black text on a light face."""
    out = run("convert", str(shot), "-crop", area, "+repage", "-colorspace", "gray", "-threshold", "50%",
              "-negate", "-format", "%[fx:round(mean*w*h)]", "info:").stdout
    return _number(out) or 0


def lit(shot, x, y):
    """Light pixels in the 3 x 3 square around a point."""
    return light_pixels(shot, f"3x3+{x - 1}+{y - 1}")


# Element snapping: with grid snapping off and element snapping on, a line
# whose first click lies 5 pixels from a rectangle's corner starts on the
# corner: it runs through (350, 450) towards (300, 500), not 4 pixels below.
s.start(bars=False)
s.new_drawing()
s.menu(VIEW, SNAP_TO_GRID)
s.menu(VIEW, SNAP_TO_ELEMENTS)
s.key("ctrl+r")
s.click(400, 400)
s.click(600, 550)
s.key("ctrl+l")
s.click(405, 403)
s.click(300, 500)
s.key("ctrl+1")
s.click(1100, 960)
shot = s.shot("line-from-corner", 1)
on, off = lit(shot, 350, 450), lit(shot, 350, 454)
s.check("a click near a rectangle's corner starts the line on the corner", on > 0 and off == 0,
        f"{on} light pixels on the line through the corner, {off} where it would run unsnapped")

# A new element is the only selection: a second rectangle, then Delete,
# leaves the first.
s.key("ctrl+a", "Delete")
s.key("ctrl+r")
s.click(300, 300)
s.click(500, 400)
s.key("ctrl+r")
s.click(700, 600)
s.click(900, 700)
s.key("Delete")
s.move(1100, 960)
shot = s.shot("second-deleted", 1)
first = width(strokes_box(shot, "240x140+280+280"))
second = width(strokes_box(shot, "240x140+680+580"))
s.check("Delete after drawing two rectangles removes only the second", first > 150 and second == 0,
        f"first rectangle {first} wide, second {second}")

# Draw > Snap Points... cancelled with Escape: the drawing stays on screen
# and Undo stays enabled.
before = light_pixels(shot, AREA)
s.click(178, 10)
s.move(250, 762, 0.8)
s.click(250, 762)  # Draw > Snap Points...
time.sleep(1)
s.shot("snap-points-dialog")
s.key("Escape")
s.move(1100, 960)
after = light_pixels(s.shot("snap-points-cancelled", 1), AREA)
s.click(50, 9)
menu = s.shot("edit-menu-after-cancel", 0.6)
s.key("Escape")
# An enabled item's text is black; a disabled one's grey.
undo_ink = dark_in(menu, "120x14+55+25")
s.check("Escape in Snap Points... leaves the drawing on screen and Undo enabled",
        abs(after - before) <= 20 and undo_ink > 40,
        f"{before} light pixels before, {after} after; {undo_ink} black pixels of the Undo item")

# The tool bar's Snap box and View > Snap to Grid are one setting: the box
# unticked, the menu item shows no tick.
s.stop()
s.start(bars=True)
s.new_drawing()
GRID_TICK = "12x12+80+507"  # the tick of View > Snap to Grid


def snap_tick():
    s.click(*VIEW)
    s.move(120, 300, 0.3)
    ticks = dark_in(s.shot("view-menu", 0.6), GRID_TICK)
    s.key("Escape")
    return ticks


before = snap_tick()
s.click(418, 30)  # the Snap box of the tool bar
time.sleep(0.5)
after = snap_tick()
s.check("unticking the tool bar's Snap box unticks View > Snap to Grid", before > 5 and after == 0,
        f"{before} dark pixels of the tick before, {after} after")

# Save As: a double click on a folder opens it, and the drawing is saved in
# it; a PNG chosen from the type list by two clicks (no drag) is written
# as a PNG.
(s.drawings / "plans").mkdir()
s.key("ctrl+r")
s.click(400, 400)
s.click(600, 550)
s.menu(FILE_MENU, SAVE_AS)
time.sleep(0.8)
s.double_click(468, 294)  # the folder "plans" in the list
time.sleep(0.6)
s.shot("save-as-folder-opened")
s.name_file("inside")
s.key("Return")
time.sleep(1.5)
s.check("a double click on a folder in Save As opens it, and the drawing is saved there",
        (s.drawings / "plans" / "inside.obx").is_file(), f"files: {s.files()}; in plans: "
        + " ".join(p.name for p in (s.drawings / "plans").iterdir()))
s.menu(FILE_MENU, SAVE_AS)
time.sleep(0.8)
s.click(660, 484)  # the Files of type pop-up, opened by a click
time.sleep(0.6)
s.click(554, 728)  # PNG (*.PNG)
time.sleep(0.5)
s.name_file("two-clicks")
s.key("Return")
time.sleep(1.5)
s.key("Return")  # the raster options' OK
time.sleep(2)
written = list((s.drawings / "plans").glob("two-clicks*")) + list(s.drawings.glob("two-clicks*"))
kinds = [run("identify", "-format", "%m", str(p)).stdout for p in written]
s.check("a PNG chosen by two clicks is written as a PNG", kinds == ["PNG"] and written[0].suffix == ".png",
        f"written {[p.name for p in written]} as {kinds}")

s.finish()
