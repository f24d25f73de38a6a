"""Room plan: a user draws the plan of a room as a drafter would: walls from a
rectangle and an offset, a door arc on the inner corner, a window in the top
wall, a chained dimension along that wall set outward, a radius dimension on
the door, hatch lines and a name; saves, closes and opens the drawing again
and finds the same picture on the screen."""

import time

from driver import AREA, Session, differing_pixels, light_pixels

s = Session("room_plan")

DRAW = (178, 10)
MODIFY = (224, 10)


def drawn(name, area, before):
    """The light pixels of an area after a step, and whether they grew."""
    s.move(1100, 900)
    n = light_pixels(s.shot(name), area)
    return n, n > before


s.start(bars=False)
s.new_drawing()
s.menu(DRAW, (250, 852))  # Draw > Snap Grid 5, the one-inch grid

# Walls: a rectangle 24 by 20 feet made into a wall of two lines six inches
# apart by Modify > Offset... (the parallel line dialog).
s.key("ctrl+r")
s.click(417, 363)
s.click(849, 723)
s.key("ctrl+1")
s.click(633, 363)
s.menu(MODIFY, (245, 370))  # Modify > Offset...
time.sleep(1)
s.key("ctrl+a")
s.type("6")
s.key("Return")
time.sleep(1)
s.key("ctrl+1")
s.click(1100, 900)
s.move(1100, 900)
walls = s.shot("walls")
outer = light_pixels(walls, "400x3+430+358")
inner = light_pixels(walls, "400x3+430+367")
s.check("Offset makes the rectangle a wall of two lines", outer >= 350 and inner >= 350,
        f"{outer} light pixels on the outer line, {inner} on the inner one")

# A door: Draw > Arc by Centre on the wall's inner corner, three feet wide.
n, grew = drawn("door-before", "60x60+424+658", 0)
s.menu(DRAW, (250, 450))  # Draw > Arc by Centre
s.click(422, 717)
s.click(476, 717)
s.click(422, 663)
n, grew = drawn("door", "60x60+424+658", n)
s.check("Arc by Centre draws the door's swing from the wall's corner", grew and n >= 40,
        f"{n} light pixels where the arc runs")

# A window: a narrow rectangle across the top wall.
s.key("ctrl+r")
s.click(561, 357)
s.click(705, 369)
n, _ = drawn("window", "4x8+559+358", 0)
s.check("a rectangle marks the window in the wall", n >= 6, f"{n} light pixels at its left side")

# A chained dimension along the top wall: its four points, then a double
# click above the last one sets the dimension line outward.
before, _ = drawn("chain-before", "460x40+405+300", 0)
s.menu(DRAW, (250, 628))  # Draw > Linear Dimension
for p in ((413, 358), (561, 358), (705, 358), (853, 358)):
    s.click(*p)
s.double_click(853, 310)
n, grew = drawn("chain", "460x40+405+300", before)
s.check("a chained dimension along the wall is set outward", grew and n >= before + 300,
        f"{before} light pixels above the wall before, {n} after")

# A radius dimension on the door's arc.
before, _ = drawn("radius-before", "70x70+455+612", 0)
s.menu(DRAW, (250, 664))  # Draw > Radius Dimension
s.click(460, 679)
s.click(520, 620)
n, grew = drawn("radius", "70x70+455+612", before)
s.check("a radius dimension on the door's arc", grew and n >= before + 40,
        f"{before} light pixels before, {n} after")

# Hatch lines over a rug: three separate segments, the last point a double
# click.
before, _ = drawn("hatch-before", "150x150+630+504", 0)
s.menu(DRAW, (250, 530))  # Draw > Hatch
for p in ((633, 579), (705, 507), (633, 651), (777, 507), (705, 651)):
    s.click(*p)
s.double_click(777, 579)
n, grew = drawn("hatch", "150x150+630+504", before)
s.check("hatch lines over the rug", grew and n >= before + 300,
        f"{before} light pixels before, {n} after")

# The room's name.
before, _ = drawn("text-before", "200x30+470+430", 0)
s.menu(DRAW, (250, 512))  # Draw > One-Line Text
s.click(480, 450)
s.click(700, 450)
s.x("type", "--delay", 60, "Living room")
s.key("KP_Enter")
s.key("ctrl+1")
n, grew = drawn("text", "200x30+470+430", before)
s.check("the room's name is written", grew and n >= before + 60,
        f"{before} light pixels before, {n} after")

# Saved, closed and opened again: the same picture.
s.move(1100, 900)
plan = s.shot("plan", 1)
s.save_as("room")
s.close_and_open("room.obx")
s.move(1100, 900)
reopened = s.shot("reopened", 1)
d = differing_pixels(plan, reopened, AREA)
s.check("the plan comes back unchanged after saving and opening",
        (s.drawings / "room.obx").is_file() and d == 0, f"{d} pixels differ; files: {s.files()}")

s.finish()
