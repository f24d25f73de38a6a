"""Drafting double lines: a user draws a double line (its width and shift
window shown beside the drawing), moves a segment's handle and two of its
points with the arrow keys, and deletes it by a click and Delete while a
width typed into that window's field had the keys."""

from driver import Session, light_pixels, strokes_box

s = Session("drafting_double_line")

# Double lines, in a fresh run: Draw > Parallel Polyline, four clicks and a
# double click draw a band. Draw > Select Points then drags a rectangle over
# the first segment's handle and the arrow keys move it: that segment's band
# moves sideways. Dragged over two centre points, the arrow keys move only
# them.
s.start(bars=False)
s.new_drawing()
band_area = "560x360+380+320"
window_area = "200x80+730+110"  # the double line's window, top right
shot = s.shot("before-double-line")
b0 = light_pixels(shot, band_area)
w0 = light_pixels(shot, window_area)
s.menu((178, 10), (250, 146))  # Draw > Parallel Polyline
w1 = light_pixels(s.shot("double-line-window"), window_area)
s.check("Draw > Parallel Polyline shows the double line's width and shift window",
        w1 > w0 + 10000, f"{w0} light pixels there before, {w1} after")
for p in ((417, 363), (633, 363), (633, 579), (849, 579)):
    s.click(*p)
s.double_click(849, 651)
s.move(300, 950)
shot = s.shot("double-line")
b1 = light_pixels(shot, band_area)
band = strokes_box(shot, "160x40+440+343")
bh = band[1] if band else 0
centre = light_pixels(shot, "3x3+524+362")
s.check("Draw > Parallel Polyline, four clicks and a double click draw a double line",
        b1 > b0 + 400 and bh >= 4 and centre <= 1,
        f"{b0} light pixels before, {b1} after; strokes {bh} high; centre {centre}")
s.menu((178, 10), (250, 67))  # Draw > Select Points
s.drag(505, 345, 545, 381)
s.move(300, 950)
s1 = s.shot("handle-selected")
for _ in range(12):
    s.key("Down")
s.move(300, 950)
shot = s.shot("handle-moved")
up = light_pixels(s1, "100x1+440+359")
down = light_pixels(shot, "100x1+440+359")
moved = light_pixels(shot, "100x1+440+368")
s.check("Select Points takes the segment's handle and the arrow keys shift its band",
        up >= 90 and down <= 10 and moved >= 90,
        f"row 359: {up} light pixels before, {down} after; row 368: {moved}")
# The last two centre points (and the handle between them), nothing else.
before_top = light_pixels(shot, "100x1+440+368")
before_low = light_pixels(shot, "100x1+690+581")
s.menu((178, 10), (250, 67))  # Draw > Select Points
s.drag(610, 565, 870, 595)
for _ in range(12):
    s.key("Down")
s.move(300, 950)
shot = s.shot("points-moved")
after_top = light_pixels(shot, "100x1+440+368")
after_low = light_pixels(shot, "100x1+690+581")
s.check("Select Points over two points: the arrow keys move only them",
        before_low >= 90 and after_low <= 10 and after_top >= 90 and before_top >= 90,
        f"first segment: {before_top} then {after_top}; last but one: {before_low} then {after_low}")
# With the selection tool, a width typed into the window's field keeps the
# keys only until a click in the drawing takes them back: Delete after a
# click on the double line deletes it, and the field shows the typed width.
s.key("ctrl+1")
s.click(870, 112)  # the width field
s.key("ctrl+a")
s.type("6")
s.click(633, 470)  # on the double line's second segment
s.key("Delete")
s.move(300, 950)
shot = s.shot("double-line-deleted")
left = light_pixels(shot, band_area)
s.check("a click in the drawing takes the keys back from the double line's field",
        left <= b0 + 20, f"{b0} light pixels before the double line, {left} after Delete")

s.finish()
