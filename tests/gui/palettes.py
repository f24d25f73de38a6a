"""Palettes: a user picks the circle tool from the tool palette, drags a circle
and undoes it; rests the pointer on a palette cell and reads its tool's hint
and tooltip; holds the press on the circle cell to pop its group out, sees
each of its cells picture its own construction, and takes a tool from it;
turns the selected circle red in the attribute browser, selects it again by its colour from the browser's pop-up and undoes
the colour; fills a selected rectangle from the tool bar's fill
pattern and fill colour menus, opens the browser's fill pages from the
fill swatch and sees the hatch editor's preview follow a typed angle; tears
the line weight menu off the attribute bar into its palette, and fills a
rectangle from a cell of the torn-off fill colours."""

import tempfile
import time
from pathlib import Path

from driver import (Session, colour_pixels, column, crop_to, differing_pixels, light_pixels,
                    run)

s = Session("palettes")


def dark_pixels(image, area):
    """How many pixels of the area WxH+X+Y are darker than middle grey."""
    out = run("convert", str(image), "-crop", area, "+repage", "-colorspace", "gray",
              "-threshold", "50%", "-negate", "-format", "%[fx:round(mean*w*h)]", "info:").stdout
    return int(out.strip() or 0)


SHAPE = "150x70+580+485"


def drag_circle(name):
    """A drag in the drawing with the circle tool chosen."""
    s.move(1000, 800)
    before = s.shot(f"{name}-chosen", 1)
    s.press(600, 500)
    time.sleep(0.2)
    s.move(650, 520, 0.2)
    s.move(700, 540, 0.2)
    s.release()
    time.sleep(0.3)
    s.move(1000, 800)
    return before, s.shot(f"{name}-drawn", 1)


def hold_in_fresh_run(name, x, y):
    """A fresh run with the bars and a new drawing, its screen shot, then a
    press held still at (x, y); answers the shot."""
    s.stop()
    s.start(bars=True)
    s.new_drawing(2)
    s.move(1000, 800)
    shot = s.shot(name, 1)
    s.press(x, y)
    time.sleep(1.2)
    return shot


def selected_rectangle_in_fresh_run():
    """A fresh run with the bars and a new drawing holding one rectangle,
    selected with the selection tool."""
    s.stop()
    s.start(bars=True)
    s.new_drawing(2)
    s.key("ctrl+r")
    s.click(560, 460)
    s.click(720, 560)
    s.key("ctrl+1")
    s.click(1000, 300)
    s.click(560, 510)  # the rectangle's left edge selects it


# The tool palette with the palettes shown: a click on its circle cell
# chooses the circle tool, a drag in a new drawing draws the circle, and
# Edit > Undo takes it away again.
s.start(bars=True)
s.new_drawing(2)
s.click(17, 195)  # the palette's circle cell
before, drawn = drag_circle("palette-circle")
n = differing_pixels(before, drawn, SHAPE)
s.check("the circle tool chosen in the palette draws a circle", n > 100, f"{n} pixels changed where it was dragged")
s.key("ctrl+z")
n = differing_pixels(before, s.shot("palette-circle-undone", 1), SHAPE)
s.check("Edit > Undo takes the palette's circle away", n < 20, f"{n} pixels still differ")

# The pointer resting on the palette's rectangle cell names the tool in the
# hint bar at once and, after the tooltip's pause, in a light tooltip just
# below the pointer.
s.move(1000, 800)
away = s.shot("hover-away", 1)
s.move(44, 143, 0.3)
hover = s.shot_until("hover-rectangle", 100, 165, "FFFFE1")
hint = differing_pixels(away, hover, "500x16+0+1006")
tip = colour_pixels(hover, "200x12+60+166", "FFFFE1")
s.check("the pointer resting on the palette's rectangle cell names the tool in the hint bar and a tooltip",
        hint > 300 and tip > 1000, f"{hint} pixels of the hint changed, {tip} tooltip pixels under the pointer")
s.move(1000, 800)

# Tool groups and the attribute browser's colours, in a fresh run: a press
# held still on the palette's circle cell pops its group out, the circle
# tool taken from the row draws a circle, and with the circle selected the
# red cell of Window > Attribute Browser turns it red; Edit > Undo gives it
# back its colour.
closed = hold_in_fresh_run("group-closed", 17, 195)
n = differing_pixels(closed, s.shot("group-held", 0.3), "140x28+30+182")
s.check("a press held still on the palette's circle cell pops its group out", n > 100,
        f"{n} pixels changed right of the cell")
# Each cell of the popped-out circle group shows its own tool's
# construction (corners, centre and corner, centre and point, three points,
# free ellipse): no two of the five pictures are alike.
held = s.shot("group-held-cells", 0.1)
cells = [f"24x24+{30 + 26 * i}+183" for i in range(5)]
with tempfile.TemporaryDirectory() as tmp:
    crops = []
    for i, area in enumerate(cells):
        crops.append(Path(tmp) / f"cell-{i + 1}.png")
        crop_to(held, area, crops[-1])
    alike = [(i + 1, j + 1) for i in range(5) for j in range(i + 1, 5)
             if differing_pixels(crops[i], crops[j], "24x24+0+0") < 15]
s.check("each cell of the circle group shows its own construction", not alike,
        f"cells alike: {alike}")
# The centre is marked only where the construction starts from it: not in
# the circle by corners (cell 1) nor in the one through three points (cell
# 4), but in the circles by centre and corner (2) and by centre and point (3).
centres = [dark_pixels(held, f"4x4+{41 + 26 * i}+193") for i in range(4)]
s.check("the circle group's cells mark the centre only where the tool starts from it",
        centres[0] == 0 and centres[3] == 0 and centres[1] >= 8 and centres[2] >= 8,
        f"dark centre pixels of cells 1-4: {centres}")
s.move(42, 196, 0.3)  # the row's first cell
s.release()
time.sleep(0.3)
s.move(1000, 800)
chosen = s.shot("group-chosen", 1)
hint = differing_pixels(closed, chosen, "500x16+0+1006")
s.check("the release on a cell of the group names its tool in the hint bar at once", hint > 300,
        f"{hint} pixels of the hint changed")
before, drawn = drag_circle("group-circle")
n = differing_pixels(before, drawn, SHAPE)
s.check("the circle tool taken from the popped-out group draws a circle", n > 100,
        f"{n} pixels changed where it was dragged")
# The red pixels of the drawing's own marks there come before the colour.
around = "240x240+530+370"
red0 = colour_pixels(drawn, around, "ff0000")
s.menu((279, 9), (320, 210))  # Window > Attribute Browser
time.sleep(0.5)
s.click(800, 350)  # below its cells: the click that activates the window
time.sleep(0.5)
s.click(708, 157)  # the red cell of the pen colours
s.move(1000, 800)
red_shot = s.shot("circle-red", 1)
red = colour_pixels(red_shot, around, "ff0000")
s.check("the red pen colour of the attribute browser turns the selected circle red", red - red0 > 100,
        f"{red0} red pixels before, {red} after")
# The browser's entries pop-up: with nothing selected, its item "Select
# Elements Using It" selects the circle drawn in the red pen colour.
s.key("ctrl+1")
s.click(300, 750)  # an empty place deselects
s.move(1000, 800)
deselected = s.shot("circle-deselected", 1)
s.click(878, 133)  # the pop-up beside the entry's name
time.sleep(0.5)
# The pop-up holds its four actions only: below the fourth, nothing of the
# menu shows.
opened = s.shot("entries-popup-open", 0.5)
n = differing_pixels(deselected, opened, "200x40+890+203")
s.check("the browser's entries pop-up ends with its fourth item", n == 0,
        f"{n} pixels of the menu below its fourth item")
s.click(920, 172)  # its third item
s.move(1000, 800)
n = differing_pixels(deselected, s.shot("circle-selected-by-colour", 1), around)
s.check("the browser's Select Elements Using It selects the circle of the red pen colour", n > 40,
        f"{n} pixels of selection marks appeared")
s.key("ctrl+z")
undone = s.shot("circle-red-undone", 1)
left = colour_pixels(undone, around, "ff0000")
s.check("Edit > Undo gives the circle its colour back", left - red0 <= 10,
        f"{red0} red pixels before, {left} after the undo")
# The browser names the selected circle's colour, black again after the undo.
n = differing_pixels(red_shot, undone, "150x12+705+128")
s.check("after the undo the browser names the circle's colour again", n > 30,
        f"{n} pixels of the name changed")
# The browser's tabs: the weights page shows its Left, Centre and Right
# buttons above the grid; back on the pen colours after the weights and
# heads pages, the grid reaches as far down as before.
# The lower part of the pen colours' grid, below its cells.
GRID_BOTTOM = "240x80+690+340"
pens = s.shot("browser-pens", 1)
s.click(760, 112)  # the Weight tab
s.move(1000, 800)
n = differing_pixels(pens, s.shot("browser-weights", 1), "230x20+700+148")
s.check("the browser's weights page shows its offset buttons above the grid", n > 200,
        f"{n} pixels changed where they stand")
for tab in (855, 760, 855):  # Heads, Weight, Heads
    s.click(tab, 112)
s.click(720, 112)  # back to Pen
s.move(1000, 800)
n = differing_pixels(pens, s.shot("browser-pens-again", 1), GRID_BOTTOM)
s.check("back on the pen colours after other pages, the browser's grid reaches as far down", n < 20,
        f"{n} pixels differ in the grid's lower part")

# Fills from the tool bar, in a fresh run: with a rectangle selected, a click
# on the fill pattern menu of the attribute bar pops its cells up, the solid
# cell fills the rectangle; the fill colour menu's red cell makes the fill
# red; a click on the fill swatch opens the attribute browser on its fill
# pattern page.
selected_rectangle_in_fresh_run()
INSIDE = "140x70+570+470"
s.move(1000, 800)
selected = s.shot("rectangle-selected", 1)
empty = light_pixels(selected, INSIDE)
s.click(404, 53)  # the attribute bar's fill pattern menu
popped = s.shot("fill-patterns", 0.8)
n = differing_pixels(selected, popped, "140x90+392+62")
s.check("a click on the tool bar's fill pattern menu pops its cells up", n > 2000,
        f"{n} pixels changed under the menu")
s.click(419, 71)  # its solid cell
s.move(1000, 800)
solid = light_pixels(s.shot("rectangle-solid", 1), INSIDE)
s.check("the solid cell of the tool bar's fill pattern menu fills the selected rectangle",
        solid - empty > 5000, f"{empty} light pixels inside before, {solid} after")
s.click(376, 53)  # the fill colour menu
time.sleep(0.8)
s.click(370, 79)  # its red cell
s.move(1000, 800)
red = colour_pixels(s.shot("rectangle-red", 1), INSIDE, "ff0000")
s.check("the red cell of the tool bar's fill colour menu fills the rectangle red", red > 5000,
        f"{red} red pixels inside")
s.click(92, 53)  # the fill swatch
browser = s.shot("fill-swatch-browser", 1)
patterns = differing_pixels(popped, browser, "146x80+700+140")
s.check("a click on the fill swatch opens the attribute browser on the fill patterns", patterns > 1000,
        f"{patterns} pixels changed where the browser shows its cells")
# The hatch page's New Fill... opens the hatch editor; an angle typed into
# its field turns the preview's lines once the field is left with Tab.
# Cancel adds nothing; the browser goes back to the fill patterns.
s.click(818, 112)  # the Hatch tab
s.click(876, 133)  # the entries pop-up
time.sleep(0.5)
s.click(920, 137)  # its first item, New Fill...
time.sleep(0.5)
editor = s.shot("hatch-editor", 1)
s.double_click(585, 442)  # the Angle field
s.key("ctrl+a")
s.type("0")
s.key("Tab")
turned = s.shot("hatch-editor-angle-0", 1)
n = differing_pixels(editor, turned, "180x200+680+300")
s.check("the hatch editor's preview turns its lines once the typed angle's field is left", n > 500,
        f"{n} pixels of the preview changed")
s.click(745, 551)  # Cancel
s.click(752, 112)  # the Pattern tab
# The chosen fill is also the fill of the next element drawn.
s.key("ctrl+r")
s.click(200, 600)
s.click(360, 700)
s.move(1000, 800)
red = colour_pixels(s.shot("new-rectangle-red", 1), "140x70+210+615", "ff0000")
s.check("a rectangle drawn afterwards takes the chosen red fill", red > 5000, f"{red} red pixels inside")

# Where the tool palette sits, in a fresh run: it covers neither the bars
# nor the drawing window's title, also after View > Show Strip A puts the
# coordinate monitor into the top bar (shown and hidden with View > Show
# Palettes, Ctrl+Shift+E, nothing above the title's bottom changes). Dragged
# by its caption, it comes back there at the next start.
s.stop()
s.start(bars=True)
s.new_drawing(2)
s.menu((86, 9), (120, 782))  # View > Show Strip A
s.move(1000, 800)
shown = s.shot("palette-shown", 1)
s.key("ctrl+shift+e")
s.move(1000, 800)
hidden = s.shot("palette-hidden", 1)
# The drawing window's title bar: the caption colour at x 600, below the bars.
rows = column(hidden, 600, 0, 300)
top = rows.index("000080") if "000080" in rows else 0
bottom = next((y for y in range(top, len(rows)) if rows[y] != "000080"), top)
s.check("the drawing window's title bar lies below the monitor's strip", top > 100,
        f"caption rows {top} to {bottom}")
n = differing_pixels(shown, hidden, f"1280x{bottom}+0+0")
s.check("the tool palette covers neither the bars, the monitor nor the drawing's title", n == 0,
        f"{n} pixels above row {bottom} change with the palette")
s.key("ctrl+shift+e")
s.drag(30, bottom + 8, 700, 400)
s.restart()
s.new_drawing(2)
s.move(1000, 800)
again = s.shot("palette-next-run", 1)
face = colour_pixels(again, "50x150+670+400", "C0C0C0")
left = colour_pixels(again, "50x150+8+" + str(bottom + 20), "C0C0C0")
s.check("the tool palette dragged elsewhere opens there at the next start", face > 2000 and left == 0,
        f"{face} palette pixels where it was dragged, {left} at its default place")

# Tearing off, in a fresh run: a press held on the attribute bar's line
# weight menu pops its cells up; dragged away from the menu and the bar, the
# pointer draws the palette's outline; the release there opens the line
# attributes palette where the outline was.
before = hold_in_fresh_run("tear-off-before", 240, 51)
s.move(500, 500, 0.3)
s.move(600, 600, 0.3)
outline = s.shot("tear-off-outline", 0.3)
n = differing_pixels(before, outline, "185x1+600+600")
s.check("a menu dragged off the attribute bar draws the palette's outline at the pointer", n > 40,
        f"{n} pixels of the outline's top edge")
s.release()
s.move(1000, 800)
torn = s.shot("tear-off-palette", 1)
at = differing_pixels(before, torn, "150x50+600+595")
elsewhere = differing_pixels(before, torn, "160x60+0+0")
s.check("the release opens the line attributes palette where the outline was", at > 2000 and elsewhere == 0,
        f"{at} pixels changed there, {elsewhere} at the screen's top-left")

# A cell of a torn-off window, in a fresh run: the fill colour menu dragged
# off the attribute bar opens the fill attributes window; after a click on
# its title, its red cell fills the selected rectangle red, and Edit > Undo
# takes the colour back.
selected_rectangle_in_fresh_run()
s.press(376, 53)  # the attribute bar's fill colour menu
time.sleep(1.2)
s.move(500, 500, 0.3)
s.move(600, 600, 0.3)
s.release()
s.click(680, 592)  # the fill attributes window's title
s.click(607, 641)  # its red cell
s.move(1000, 800)
red = colour_pixels(s.shot("torn-off-red", 1), INSIDE, "ff0000")
s.check("after a click on its title, the torn-off window's red cell fills the selected rectangle red",
        red > 5000, f"{red} red pixels inside")
s.key("ctrl+z")
s.move(1000, 800)
red = colour_pixels(s.shot("torn-off-undone", 1), INSIDE, "ff0000")
s.check("Edit > Undo takes the torn-off window's colour back", red < 100, f"{red} red pixels inside")

s.finish()
