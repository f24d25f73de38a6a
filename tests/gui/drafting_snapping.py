"""Drafting with snap points: a user marks a free rectangle's outline with
snap points; starts a line at the crossing of a line and a circle with the
intersection key, and marks a line's points with the space key; starts
lines on a circle's outline and on a rounded corner with Snap to Elements."""

import re
import time

from driver import Session, differing_pixels, light_pixels, near

s = Session("drafting_snapping")

# Draw > Snap Points... on a free rectangle (three clicks) marks its whole
# outline: the middles of the side between the third and the fourth corner
# (which no click gave) and of the side back to the first. A mark is a
# checkerboard square with a cross over it: a dozen light pixels or more
# where the side alone gives 7.
s.start(bars=False)
s.new_drawing()
s.menu((178, 10), (221, 280))  # Draw > Free Rectangle
s.click(400, 400)
s.click(800, 400)
s.click(800, 600)
s.menu((178, 10), (215, 760))  # Draw > Snap Points...
s.key("Return")
s.key("ctrl+1")
s.click(1000, 900)
shot = s.shot("free-rectangle-snap-points")
lower, left = light_pixels(shot, "7x7+594+593"), light_pixels(shot, "7x7+396+494")
s.check("Draw > Snap Points... marks the middles of all four sides of a free rectangle",
        lower >= 12 and left >= 12, f"{lower} and {left} light pixels where the two marks go")

# The intersection key: with the line tool, "i" over a line binds the cursor
# to it, "i" over a circle crossing it clicks at the crossing nearer the
# cursor, so the new line starts there. In a fresh run: the numeric entry
# panel and the strip of the runs before keep the keys.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+l")
s.click(400, 500)
s.click(900, 500)
s.key("ctrl+k")
s.click(540, 400)
s.click(740, 600)
s.key("ctrl+l")
s.move(450, 507, 0.3)
s.key("i")
s.move(572, 427, 0.3)
s.key("i")
s.click(640, 300)
shot = s.shot("intersection-key")
s.check("the intersection key starts a line where the line and the circle cross",
        all(near(shot, x, y) > 0 for x, y in ((566, 457), (588, 407), (611, 358))),
        "no stroke along the line from the left crossing to the click")

# The space key with the pointer on the first line (the grid moved it to row
# 506) marks its points: a mark appears on its right end.
s.move(850, 506, 0.3)
end = "11x11+898+501"
unmarked = s.shot("space-key-before")
s.key("space")
marked = s.shot("space-key-marks")
n = differing_pixels(unmarked, marked, end)
s.check("the space key over a line marks its end point", n >= 4,
        f"{n} pixels changed round the line's right end")
# The mark is painted over what lies under it (the end's square handle
# too), and a redraw paints the marks after the elements and their handles:
# View > Redraw (F5) shows the end as the key left it.
s.key("F5")
redrawn = s.shot("space-key-redrawn")
n = differing_pixels(marked, redrawn, end)
s.check("a redraw shows the end point's mark as the space key drew it", n == 0,
        f"{n} pixels round the line's right end differ after the redraw")

# Snap to Elements finds points of a curve, not only its stored points: in a
# fresh run with the grid off, a circle by corners about (640, 500) of radius
# 100 and a rounded rectangle from (150, 150) to (450, 350) with corners of
# 60" (90 pixels at this zoom); a line started five pixels outside each at
# 45 degrees, beside the circle and beside the middle of the rectangle's
# upper left corner. The drawing saved as parametric text shows where the
# lines start: on the circle and on the corner's arc (their distance from
# the centre is the radius), not at the clicks.
s.stop()
s.start(bars=False)
s.new_drawing()
s.menu((90, 10), (125, 513))  # View > Snap to Grid, off
s.menu((90, 10), (140, 532))  # View > Snap to Elements, on
s.key("ctrl+k")
s.click(540, 400)
s.click(740, 600)
s.menu((178, 10), (250, 244))  # Draw > Rounded Rectangle, which asks for the radius
s.key("ctrl+a")
s.type("60")
s.key("Return")
s.click(150, 150)
s.click(450, 350)
for start, end in (((715, 575), (800, 660)), ((173, 173), (100, 100))):
    s.key("ctrl+l")
    s.click(*start)
    s.click(*end)
s.key("ctrl+1")
s.click(1000, 950)
s.shot("lines-from-curves", 1)
s.save_as("snap.ptf", kind=((600, 700), (600, 760)))  # Parametric Text Format (*.PTF)
s.key("Return")
time.sleep(1)
s.key("Return")  # the export options' OK
time.sleep(1.5)
ptf = s.drawings / "snap.ptf"
text = ptf.read_text(errors="replace") if ptf.exists() else ""
number = r"\t(-?[0-9.]+)"
corners = number * 2 + r"\n\s*RELATIVE POINT\t2" + number * 2
circle = re.search(r"ELEMENT\tCircle by Corners\n(?:.*\n)*?\s*POINT\t1" + corners, text)
rounded = re.search(r"ELEMENT\tRounded Rectangle\n(?:.*\n)*?\s*CORNER RADIUS" + number +
                    r"\n(?:.*\n)*?\s*POINT\t1" + corners, text)
starts = [(float(x), float(y))
          for x, y in re.findall(r"ELEMENT\tLine\n(?:.*\n)*?\s*POINT\t1" + number * 2, text)]


def off_curve(centre, radius, pixel):
    """How many pixels the nearest line start lies off the circle."""
    return min((abs(((x - centre[0])**2 + (y - centre[1])**2)**0.5 - radius) / pixel
                for x, y in starts), default=None)


if circle and rounded and len(starts) == 2:
    x, y, dx, dy = (float(v) for v in circle.groups())
    pixel = abs(dx) / 200  # the circle is 200 pixels across
    off = off_curve((x + dx / 2, y + dy / 2), abs(dx) / 2, pixel)
    s.check("Snap to Elements: a line started near a circle's outline starts on it", off < 0.25,
            f"the line starts {off:.2f} pixels off the circle")
    r, x, y, dx, dy = (float(v) for v in rounded.groups())
    # The upper left corner's centre lies the radius in from both sides.
    centre = (min(x, x + dx) + r, max(y, y + dy) - r)
    off = off_curve(centre, r, pixel)
    s.check("Snap to Elements: a line started near a rounded corner starts on its arc", off < 0.25,
            f"the line starts {off:.2f} pixels off the corner's arc")
else:
    s.check("Snap to Elements: lines started near curves start on them", False,
            f"no circle, rounded rectangle or two lines in the saved text: {text!r}")

s.finish()
