"""Breaking and mirroring: a user breaks a line between two crossings and
takes it back with one Undo, takes a break back with Backspace during the
use, breaks the clicked ends off an ellipse and an elliptical arc, and
mirrors an arc and takes that back with Undo."""

from driver import Session, differing_pixels, light_pixels

s = Session("editing_break_mirror")

# Modify > Break, in a fresh run: a line crossed by two others, all three
# selected, clicked between the crossings loses the part between them; the
# use ends with the selection tool, and one Undo brings the line back whole.
s.start(bars=False)
s.new_drawing()
s.key("ctrl+l")
s.click(700, 500)
s.click(1000, 500)
s.key("Return")
for x in (850, 950):
    s.key("ctrl+l")
    s.click(x, 350)
    s.click(x, 650)
    s.key("Return")
s.key("ctrl+1", "ctrl+a")
s.move(300, 950)
before = s.shot("before-break", 1)
s.menu((224, 10), (263, 308))  # Modify > Break
s.click(900, 506)
s.key("ctrl+1")
s.move(300, 950)
shot = s.shot("broken", 1)
gap = differing_pixels(before, shot, "80x9+860+502")
kept = differing_pixels(before, shot, "100x9+730+502")
s.check("Modify > Break takes out the part of the line between the crossings",
        gap > 50 and kept < 10, f"changed: between {gap}, left {kept}")
s.key("ctrl+z")
s.move(300, 950)
n = differing_pixels(before, s.shot("break-undone", 1), "80x9+860+502")
s.check("and one Undo after the use brings the line back whole", n < 10, f"{n} pixels differ")
# Backspace during a use takes the last break back and deletes nothing.
s.key("ctrl+a")
s.menu((224, 10), (263, 308))  # Modify > Break
s.click(900, 506)
s.key("BackSpace")
s.key("ctrl+1")
s.move(300, 950)
n = differing_pixels(before, s.shot("break-taken-back", 1), "400x320+680+340")
s.check("Backspace during a break takes the break back and keeps the lines", n < 10,
        f"{n} pixels differ")

# Modify > Break on curves, in a fresh run: an ellipse and an elliptical arc,
# each crossed by a line, all selected; a click on the ellipse's right end
# and one on the arc's takes those pieces away, as for a circle, and the rest
# of each curve stays.
s.stop()
s.start(bars=False)
s.new_drawing()
s.menu((178, 10), (250, 414))  # Draw > Free Ellipse
for x, y in ((500, 500), (700, 500), (500, 400)):
    s.click(x, y)
s.menu((178, 10), (250, 468))  # Draw > Elliptical Arc
for x, y in ((900, 500), (1100, 500), (900, 400), (800, 413)):
    s.click(x, y)
for x, y in ((1000, 380), (1150, 500), (1000, 620)):
    s.move(x, y, 0.2)
s.click(800, 587)
for x in (600, 1000):
    s.key("ctrl+l")
    s.click(x, 300)
    s.click(x, 700)
s.key("ctrl+1", "ctrl+a")
s.move(300, 950)
before = s.shot("curves-before-break", 1)
s.menu((224, 10), (263, 308))  # Modify > Break
s.click(700, 500)
s.click(1100, 500)
s.key("ctrl+1")
s.move(300, 950)
shot = s.shot("curves-broken", 1)
caps = [differing_pixels(before, shot, area) for area in ("16x60+688+470", "16x60+1088+470")]
rest = [differing_pixels(before, shot, area) for area in ("16x60+292+470", "60x16+470+392",
                                                          "60x16+870+392")]
s.check("Modify > Break takes away the clicked end of an ellipse and of an elliptical arc",
        min(caps) > 20 and max(rest) < 10, f"changed: clicked ends {caps}, the rest {rest}")

# Modify > Mirror on an arc by centre, in a fresh run: the quarter on the
# right of its centre shows on the left of the vertical axis through the
# centre, and Undo gives back the quarter on the right, not the other three
# quarters of its circle.
s.stop()
s.start(bars=False)
s.new_drawing()
s.menu((178, 10), (250, 450))  # Draw > Arc by Centre
s.click(700, 500)
s.click(800, 500)
s.click(700, 400)
s.key("ctrl+1", "ctrl+a")
s.move(300, 950)
RIGHT, LEFT = "80x80+712+415", "80x80+618+415"
drawn_arc = s.shot("arc-before-mirror", 1)
# The grid's dots alone, where no arc runs yet.
grid = light_pixels(drawn_arc, LEFT)
s.menu((224, 10), (237, 191))  # Modify > Mirror
s.click(700, 500)
s.click(700, 300)
s.key("ctrl+1")
s.move(300, 950)
shot = s.shot("arc-mirrored", 1)
left, right = light_pixels(shot, LEFT), light_pixels(shot, RIGHT)
s.check("Modify > Mirror shows an arc's quarter on the other side of the axis",
        left >= grid + 40 and right < grid + 10,
        f"{left} light pixels left of the axis, {right} right of it, {grid} of the grid")
s.key("ctrl+z")
s.key("ctrl+1")
s.move(300, 950)
shot = s.shot("arc-mirror-undone", 1)
left, changed = light_pixels(shot, LEFT), differing_pixels(drawn_arc, shot, RIGHT)
s.check("and Undo gives back the quarter as it was drawn", left < grid + 10 and changed < 10,
        f"{left} light pixels left of the axis ({grid} of the grid), {changed} pixels differ "
        "on the right")

s.finish()
