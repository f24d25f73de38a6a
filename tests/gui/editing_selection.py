"""The selection window: a user selects a rectangle through its Layer box and
Select, and types a name into its Name field after a click there."""

import time

from driver import Session, differing_pixels, handles_box, width

s = Session("editing_selection")

# The selection window, in a fresh run: a rectangle drawn and deselected;
# View > Selection Window, its Layer box ticked (any layer) and Select
# select the rectangle: its handles show.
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

s.finish()
