"""Palettes: a user picks the circle tool from the tool palette, drags a circle
and undoes it; holds the press on the circle cell to pop its group out and
takes a tool from it; turns the selected circle red in the attribute
browser and undoes that."""

import time

from driver import Session, colour_pixels, differing_pixels

s = Session("palettes")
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


# The tool palette with the palettes shown: a click on its circle cell
# chooses the circle tool, a drag in a new drawing draws the circle, and
# Edit > Undo takes it away again.
s.start(bars=True)
s.new_drawing(2)
s.click(17, 179)  # the palette's circle cell
before, drawn = drag_circle("palette-circle")
n = differing_pixels(before, drawn, SHAPE)
s.check("the circle tool chosen in the palette draws a circle", n > 100, f"{n} pixels changed where it was dragged")
s.key("ctrl+z")
n = differing_pixels(before, s.shot("palette-circle-undone", 1), SHAPE)
s.check("Edit > Undo takes the palette's circle away", n < 20, f"{n} pixels still differ")

# Tool groups and the attribute browser's colours, in a fresh run: a press
# held still on the palette's circle cell pops its group out, the circle
# tool taken from the row draws a circle, and with the circle selected the
# red cell of Window > Attribute Browser turns it red; Edit > Undo gives it
# back its colour.
s.stop()
s.start(bars=True)
s.new_drawing(2)
s.move(1000, 800)
closed = s.shot("group-closed", 1)
s.press(17, 179)
time.sleep(1.2)
n = differing_pixels(closed, s.shot("group-held", 0.3), "140x28+30+166")
s.check("a press held still on the palette's circle cell pops its group out", n > 100,
        f"{n} pixels changed right of the cell")
s.move(42, 180, 0.3)  # the row's circle by centre and point
s.release()
time.sleep(0.3)
before, drawn = drag_circle("group-circle")
n = differing_pixels(before, drawn, SHAPE)
s.check("the circle tool taken from the popped-out group draws a circle", n > 100,
        f"{n} pixels changed where it was dragged")
# The red pixels of the drawing's own marks there come before the colour.
around = "240x240+530+370"
red0 = colour_pixels(drawn, around, "ff0000")
s.menu((279, 9), (320, 191))  # Window > Attribute Browser
time.sleep(0.5)
s.click(800, 350)  # below its cells: the click that activates the window
time.sleep(0.5)
s.click(708, 157)  # the red cell of the pen colours
s.move(1000, 800)
red = colour_pixels(s.shot("circle-red", 1), around, "ff0000")
s.check("the red pen colour of the attribute browser turns the selected circle red", red - red0 > 100,
        f"{red0} red pixels before, {red} after")
s.key("ctrl+z")
left = colour_pixels(s.shot("circle-red-undone", 1), around, "ff0000")
s.check("Edit > Undo gives the circle its colour back", left - red0 <= 10,
        f"{red0} red pixels before, {left} after the undo")

s.finish()
