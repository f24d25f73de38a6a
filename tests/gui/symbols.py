"""Symbols: a user opens the symbol-library window, loads "Bath" from a library
file through the window's pop-up and its load dialog, and places the chosen
symbol in the drawing with two clicks."""

import os
import sys
import time

from driver import Session, colour_pixels, differing_pixels, pixel

s = Session("symbols")
# The library that the symbol windows' tests write into their build folder,
# given as the second argument; CTest runs the test that writes it first (a
# fixture of this scenario).
parts = sys.argv[2] if len(sys.argv) > 2 else ""
if not os.path.isfile(parts):
    s.check("the symbol library file is there", False, f"no file {parts or '(none given)'}")
    s.finish()
s.copy_in(parts, "symbol_parts.obx")


def symbols_item(y):
    """Chooses the item at row y of the window's Symbols pop-up."""
    s.press(618, 74)
    time.sleep(0.6)
    s.move(618, y, 0.3)
    s.release()


def load_library():
    """Symbols > Load Library... with the library file, up to its load dialog."""
    symbols_item(96)
    time.sleep(1)
    s.type("symbol_parts.obx")
    s.key("Return")
    time.sleep(1.5)


# Draw > Symbol opens the window; its pop-up's Load Library... takes "Bath"
# from the library, and the window lists it; chosen there, two clicks in the
# drawing place it.
s.start(bars=False)
s.new_drawing()
s.menu((177, 9), (198, 584))  # Draw > Symbol
shot = s.shot("symbol-window", 1)
s.check("Draw > Symbol opens the symbol-library window", pixel(shot, 600, 50) == "000080",
        f"caption {pixel(shot, 600, 50)}")
load_library()
s.shot("symbol-load-dialog")
s.click(735, 465)  # Add: the first entry, Bath
s.click(826, 541)  # OK
n = colour_pixels(s.shot("symbol-loaded", 1), "190x16+546+113", "FFFFFF")
s.check("the loaded symbol is listed in the window", n > 1000, f"{n} white pixels in the first row")
s.click(565, 121)  # Bath
before = s.shot("symbol-chosen", 0.8)
s.click(300, 600)
s.click(300, 500)
s.move(1000, 900)
n = differing_pixels(before, s.shot("symbol-placed", 1), "400x300+40+330")
s.check("two clicks place the chosen symbol", n > 100, f"{n} pixels changed where it was placed")
placed = s.shot("symbol-placed-again", 0.5)

# The placed Bath stays selected. "Sink" (kept in inches, so drawn far
# smaller) is loaded and chosen; the pop-up's Replace Selected Instances
# gives the placed symbol Sink's shape, and Ctrl+Z gives it Bath's again.
load_library()
s.click(434, 345)  # Sink, the fourth row of the load dialog (Bath is taken)
s.click(735, 465)  # Add
s.click(826, 541)  # OK
s.click(565, 137)  # Sink, the second row of the window's list
s.shot("symbol-sink-chosen", 0.8)
symbols_item(114)  # Replace Selected Instances
s.move(1000, 900)
replaced = s.shot("symbol-replaced", 1)
n = differing_pixels(placed, replaced, "400x300+40+330")
s.check("Replace Selected Instances gives the placed symbol the chosen one's shape", n > 100,
        f"{n} pixels changed where it was placed")
s.key("ctrl+z")
s.move(1000, 900)
n = differing_pixels(placed, s.shot("symbol-replace-undone", 1), "400x300+40+330")
s.check("Ctrl+Z gives it the first symbol's shape again", n < 20, f"{n} pixels still differ")

s.finish()
