"""Hatches: a user draws a hatch of two separate segments with nothing between
them, joins two overlapping rectangles with Modify > Union into the hatch
of their outline, cuts two others down to their overlap with Modify >
Intersection, and reads in the hint bar how the hatch tool hatches an
area."""

import time

from driver import Session, light_pixels

s = Session("hatches")

# Draw > Hatch, three clicks and a double click make two separate segments,
# with nothing between them.
s.start(bars=False)
s.new_drawing()
s.menu((178, 10), (250, 530))  # Draw > Hatch
s.click(417, 795)
s.click(633, 795)
s.click(417, 867)
s.double_click(633, 867)
s.key("ctrl+1")
s.click(1000, 200)
shot = s.shot("hatch-drawn")
top = light_pixels(shot, "200x5+425+793")
low = light_pixels(shot, "200x5+425+865")
# Only grid dots lie where a joining stroke would run.
gap = light_pixels(shot, "60x30+495+816")
s.check("Draw > Hatch makes two separate segments", top >= 180 and low >= 180 and gap <= 6,
        f"segments {top} and {low} light pixels, {gap} between them")

# Two overlapping rectangles joined by Modify > Union become a hatch of the
# union's outline: the boolean element keeps its operands and, closed, shows
# only its result: the outline, without the edges inside the other
# rectangle.
s.key("ctrl+a")
s.key("Delete")
s.key("ctrl+r")
s.click(417, 363)
s.click(633, 579)
s.key("ctrl+r")
s.click(561, 507)
s.click(777, 723)
s.key("ctrl+1")
s.click(1000, 200)
s0 = s.shot("rectangles-to-join")
s.key("ctrl+a")
s.menu((224, 10), (263, 504))  # Modify > Union
s.key("ctrl+1")
s.click(1000, 200)
s1 = s.shot("union-hatch")


def inner(shot):
    return light_pixels(shot, "7x50+630+518") + light_pixels(shot, "50x7+570+504")


def outline(shot):
    return light_pixels(shot, "200x7+425+360") + light_pixels(shot, "200x7+569+720")


inner0, inner1, outline0, outline1 = inner(s0), inner(s1), outline(s0), outline(s1)
s.check("Modify > Union of two rectangles leaves the hatch of their outline",
        inner0 >= 80 and inner1 <= 10 and outline0 >= 380 and outline1 == outline0,
        f"inner edges {inner0} light pixels before, {inner1} after; outline {outline0} before, {outline1} after")

# Modify > Offset... on the union, 24" typed: walls along the union's
# outline, an outline on each side of it, where the union showed one.
s.key("ctrl+a")
s.menu((224, 10), (263, 370))  # Modify > Offset...
time.sleep(0.5)
s.type('24"')
s.key("Return")
s.key("ctrl+1")
s.click(1000, 200)
s3 = s.shot("union-walls")
lit1, lit3 = light_pixels(s1, "440x440+390+340"), light_pixels(s3, "440x440+390+340")
s.check("Modify > Offset... on a union builds walls along its outline",
        lit3 > lit1 + 200, f"{lit1} light pixels with the union, {lit3} with its walls")

# The same two rectangles drawn again and combined by Modify > Intersection
# (two items below Union) leave only their overlap: the outer edges go, the
# edges inside the other rectangle stay (the bands keep their grid dots).
s.key("ctrl+a")
s.key("Delete")
s.key("ctrl+r")
s.click(417, 363)
s.click(633, 579)
s.key("ctrl+r")
s.click(561, 507)
s.click(777, 723)
s.key("ctrl+a")
s.menu((224, 10), (263, 540))  # Modify > Intersection
s.key("ctrl+1")
s.click(1000, 200)
s2 = s.shot("intersection")
inner2, outline2 = inner(s2), outline(s2)
s.check("Modify > Intersection of two rectangles leaves their overlap",
        inner2 >= 80 and outline2 <= 40, f"inner edges {inner2} light pixels, outline {outline2}")

# The hatch tool draws strokes, not an outline: with the hint bar shown,
# choosing Draw > Hatch shows a hint that goes on past the first click's
# words to say how an area is hatched (its outline selected, the pattern
# chosen in the attribute bar's hatch menu).
s.stop()
s.start(bars=True)
s.new_drawing()
s.menu((178, 10), (193, 530))  # Draw > Hatch
s.move(700, 600)
shot = s.shot("hatch-hint")
HINT_TAIL = "500x14+420+1006"
dark = 500 * 14 - light_pixels(shot, HINT_TAIL)
s.check("Draw > Hatch: the hint says how an area is hatched and where the pattern is chosen",
        dark > 100, f"{dark} dark pixels of text in the hint bar past its first words")

# A rectangle given the cross hatch in the attribute bar's hatch menu keeps
# its hatch under Layer > Layer Colours, drawn in the layer's colour, and
# keeps it when the option is turned off again.
s.key("ctrl+r")
s.click(600, 400)
s.click(900, 650)
s.key("ctrl+1")
s.key("ctrl+a")
s.click(432, 51)  # the hatch menu
s.click(430, 93)  # the cross hatch
s.click(1100, 850)
INSIDE = "200x150+650+450"
hatched = []
for step in ("hatched", "hatched-layer-colours", "hatched-own-colours"):
    if hatched:
        s.menu((133, 9), (170, 254))  # Layer > Layer Colours
        s.move(1100, 850)
    hatched.append(light_pixels(s.shot(step, 1), INSIDE))
s.check("a hatch stays drawn under Layer > Layer Colours",
        hatched[0] > 1000 and hatched[1] > hatched[0] // 2 and hatched[2] > hatched[0] // 2,
        f"light pixels inside the rectangle: {hatched}")

s.finish()
