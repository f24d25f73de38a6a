"""Drafting by numbers: a user types a rectangle's corner into the monitor and
one into the tool bar's numeric entry panel, and types lines as distance
and angle into the panel and into the monitor; and after rotating a group by
a start typed into the panel and an angle typed into the Rotate dialog,
Edit > Undo takes it back."""

import time

from driver import Session, differing_pixels, light_pixels, run, strokes_box, width

s = Session("drafting_numeric")
# The value of the monitor's first coordinate, in the tool bar's first strip.
MONITOR_X = "76x14+30+67"


def lines_box(image, area):
    """The box (w, h, x, y) of the lines in the area, slanted ones too: the
    grid's dots stand alone, a line's pixels come at least two abreast."""
    out = run("convert", str(image), "-crop", area, "+repage", "-colorspace", "gray",
              "-threshold", "50%", "-morphology", "Erode", "Rectangle:2x1", "-format", "%@",
              "info:").stdout.strip()
    parts = out.replace("x", "+").split("+")
    return tuple(int(v) for v in parts) if len(parts) == 4 and out != "1x1+0+0" else None


# Coordinates typed into the monitor, in a fresh run with the bars shown:
# with the tool bar's first strip shown, a Ctrl-click while drawing a
# rectangle opens the entry fields with the first one ready for typing; X 50
# and Y 100 (inches) place the opposite corner.
s.start(bars=True)
s.new_drawing()
s.menu((90, 9), (130, 784))  # View > Show Strip A
s.key("ctrl+r")
s.click(500, 450)
s.move(560, 500, 0.3)
s.x("keydown", "ctrl")
time.sleep(0.2)
s.x("click", 1)
time.sleep(0.3)
s.x("keyup", "ctrl")
time.sleep(0.5)
s.x("type", "--delay", 80, "50")
s.key("Tab")
s.x("type", "--delay", 80, "100")
s.key("Return")
# Measured unselected: the selection handles at the corners would cut into
# the strokes' ends.
s.key("ctrl+1")
s.click(1000, 900)
typed = strokes_box(s.shot("typed-corner"), "500x500+300+200")
# The strokes' box leaves out 4 pixels at each end of a horizontal stroke.
wt, ht = (typed[0] + 8, typed[1]) if typed else (0, 0)
s.check("coordinates typed into the monitor place the rectangle's corner",
        wt > 40 and wt * 18 // 10 < ht < wt * 22 // 10,
        f"strokes {wt}x{ht}, the height should be twice the width")

# The numeric entry panel, in the same run: View > Numeric Entry Panel shows
# it in the tool bar beside the monitor. While a rectangle is drawn from a
# clicked corner, Relative, X 100 and Y 50 (inches) typed into its fields and
# Return place the opposite corner.
s.menu((90, 9), (130, 998))  # View > Numeric Entry Panel
s.key("ctrl+r")
s.click(300, 750)
s.move(360, 800, 0.3)
s.click(690, 98)  # Relative
s.click(640, 76)  # X
s.key("End", *["BackSpace"] * 10)
s.type("100")
s.click(640, 99)  # Y
s.key("End", *["BackSpace"] * 10)
s.type("50")
s.key("Return")
s.move(1000, 900)
panel = s.shot("panel-corner")
typed = strokes_box(panel, "400x200+250+600")
wp, hp = (typed[0], typed[1]) if typed else (0, 0)
s.check("a corner typed into the tool bar's numeric entry panel places the rectangle",
        hp > 20 and hp * 18 // 10 < wp < hp * 22 // 10,
        f"strokes {wp}x{hp}, the width should be twice the height")
# Beside the panel, the monitor follows the pointer: its X field shows
# another value where the mouse rests elsewhere.
s.key("ctrl+l")
s.move(400, 500, 0.3)
at_first = s.shot("monitor-beside-panel-1")
s.move(720, 650, 0.3)
at_second = s.shot("monitor-beside-panel-2")
changed = differing_pixels(at_first, at_second, MONITOR_X)
s.check("the monitor beside the numeric entry panel follows the pointer", changed > 10,
        f"{changed} pixels of its X field changed")
s.key("ctrl+1")

# Lines typed as distance and angle, in a fresh run with the bars shown: in
# the numeric entry panel (Relative, Polar, 100 and 30 typed over the fields'
# texts with Ctrl+A, Return) the line goes up to the right at 30 degrees;
# Ctrl+L pressed while a field has the keys chooses the line tool. With View
# > Coordinates: Polar, the digits typed after a line's first click open the
# monitor's entry as distance and angle: 100, Tab, 30 and Return.
s.stop()
s.start(bars=True)
s.new_drawing()
s.menu((90, 9), (130, 784))  # View > Show Strip A
s.menu((90, 9), (130, 998))  # View > Numeric Entry Panel
s.key("ctrl+l")
s.click(300, 750)
s.move(360, 800, 0.3)
s.click(690, 98)  # Relative
s.click(770, 76)  # Polar
s.click(640, 76)  # D
s.key("ctrl+a")
s.type("100")
s.click(640, 99)  # Ang
s.key("ctrl+a")
s.type("30")
s.key("Return")
s.move(1000, 900)
box = lines_box(s.shot("panel-polar"), "500x400+250+450")
w, h = (box[0], box[1]) if box else (0, 0)
s.check("100 at 30 degrees typed into the panel draws the line at 30 degrees",
        w > 60 and 0.45 * w < h < 0.7 * w and box[3] + h > 290,
        f"lines {box}: the height should be 0.58 of the width, ending at the click")
s.click(640, 76)
s.key("ctrl+l")
s.click(700, 600)
s.click(800, 600)
s.move(1000, 900)
box = strokes_box(s.shot("panel-ctrl-l"), "300x100+650+550")
s.check("Ctrl+L typed in the panel's field chooses the line tool", width(box) > 60,
        f"strokes {box}")
s.menu((90, 9), (143, 683))  # View > Coordinates: Polar
s.key("ctrl+l")
s.click(300, 450)
s.move(360, 500, 0.3)
s.x("type", "--delay", 80, "100")
s.key("Tab")
s.x("type", "--delay", 80, "30")
s.key("Return")
s.move(1000, 900)
box = lines_box(s.shot("monitor-polar"), "500x340+250+150")
w2, h2 = (box[0], box[1]) if box else (0, 0)
s.check("100 at 30 degrees typed into the monitor draws the same line",
        abs(w2 - w) <= 4 and abs(h2 - h) <= 4, f"lines {box}, the panel's {w}x{h}")

# In a fresh run with the bars: a group rotated by Modify > Rotate, its
# centre clicked, the start typed into the numeric entry panel and 90 into
# the Rotate dialog; after a click in the drawing, Edit > Undo is on and
# names the rotation.
s.stop()
s.start(bars=True)
s.new_drawing()
for a, b in (((500, 400), (650, 500)), ((700, 400), (800, 550))):
    s.key("ctrl+r")
    s.click(*a)
    s.click(*b)
s.key("ctrl+1")
s.key("ctrl+a")
s.key("ctrl+g")
s.menu((90, 9), (130, 998))  # View > Numeric Entry Panel
s.menu((224, 10), (239, 119))  # Modify > Rotate
s.click(620, 520)  # the centre
s.click(632, 76)  # X
s.key("ctrl+a")
s.type("5")
s.click(632, 99)  # Y
s.key("ctrl+a")
s.type("4")
s.key("Return")
time.sleep(1)
s.type("90")
s.key("Return")
s.click(900, 750)
s.click(50, 9)  # Edit
menu = s.shot("edit-menu-after-rotate", 1)
s.key("Escape")
on = 90 * 14 - light_pixels(menu, "90x14+55+24")  # dark: the text of an item that is on
s.check("after the Rotate dialog and a click in the drawing, Edit > Undo is on", on > 30,
        f"{on} dark pixels of the Undo item's text")

s.finish()
