"""Solids in the real program: a user draws a red rectangle in Modelling,
extrudes it and sees the whole box in the 3D view; lights it with a point
light, looks at it from above a corner and sees its faces shaded apart; revolves a rectangle about the axis
that Revolve Selection draws; and saves the box as 3DMF and imports it into
a new drawing, whose plan shows the same footprint."""

import time

from driver import Session, _box, difference, run

s = Session("solids")

# The drawing area of a maximised drawing window with the bars shown, and
# the tools palette that floats over its top left corner.
PANE = "1257x897+4+86"
PANE_W, PANE_H, PANE_X, PANE_Y = 1257, 897, 4, 86
PALETTE = (0, 86, 72, 265)
RED = "FF0000"
PEN_COLOUR_MENU = (195, 53)  # the attribute bar's pen colour pop-up
PEN_RED = (190, 79)  # its red cell
MODIFY_ROWS = {  # rows of the Modify menu scrolled to its end
    "Extrude Selection": 108,
    "Revolve Selection": 126,
    "Viewpoint": 654,
    "Shaded": 762,
    "Point Light": 978,
}
THREE_DMF = ((600, 560), (600, 536))  # QuickDraw3D (*.3DM,*.3DMF) in the Files of type list


def modify(item):
    s.modify_scrolled()
    s.click(260, MODIFY_ROWS[item])
    s.move(1000, 1010)


def pane_of(shot, name):
    """The drawing area of a screenshot with the tools palette blacked out:
    its tool groups carry red marks."""
    out = s.work / f"{name}-pane.png"
    x0, y0, x1, y1 = PALETTE
    run("convert", str(shot), "-fill", "black", "-draw", f"rectangle {x0},{y0} {x1},{y1}", "-crop", PANE,
        "+repage", str(out))
    return out


def mask_box(image, *mask):
    """The box (w, h, x, y) of the pixels that the mask (convert's
    arguments) turns white, the rest black, and how many there are; the box
    is None when there are none."""
    out = run("convert", str(image), *mask, "-bordercolor", "black", "-border", "1", "-format",
              "%@ %[fx:round(mean*w*h)]", "info:").stdout.split()
    box = _box(out[0]) if out else None
    if not box or box[0] == 0 or len(out) < 2:
        return None, 0
    w, h, x, y = box
    return (w, h, x - 1, y - 1), int(out[1])


def colour_box(image, colour):
    """The box of the pixels of one colour RRGGBB."""
    c = f"#{colour}"
    return mask_box(image, "-fill", "black", "+opaque", c, "-fill", "white", "-opaque", c)[0]


def lit_box(image):
    """The box of the pixels that are not black, and how many there are."""
    return mask_box(image, "-fill", "white", "+opaque", "black")


def patch(image, x, y):
    """The mean colour (r, g, b) of the 5 x 5 pixels around a point."""
    out = run("convert", str(image), "-crop", f"5x5+{x - 2}+{y - 2}", "+repage", "-scale", "1x1!", "-depth", "8",
              "-format", "%[fx:round(255*r)] %[fx:round(255*g)] %[fx:round(255*b)]", "info:").stdout.split()
    return tuple(int(v) for v in out) if len(out) == 3 else (0, 0, 0)


def fresh_modelling_plan(name):
    """A fresh run with the bars shown, a new drawing's modelling plan
    (Ctrl+N, Ctrl+3) and its screenshot while it is empty."""
    s.stop()
    s.start()
    s.new_drawing()
    s.key("ctrl+3")
    s.move(1000, 1010)
    return s.shot(name, 1)


def footprint(before, after, name):
    """The width and height of the red pixels that came into the plan
    between two screenshots."""
    added = difference(pane_of(before, f"{name}-before"), pane_of(after, f"{name}-after"), s.work / f"{name}.png")
    box = colour_box(added, RED)
    return (box[0], box[1]) if box else (0, 0)


# A red box: in Modelling, the pen colour set to red in the attribute bar,
# a rectangle drawn (Ctrl+R, two clicks) and Modify > Extrude Selection.
# The 3D view (Ctrl+4), with no eye point set, shows all of it: red edges
# inside the pane, none touching its sides.
empty_plan = fresh_modelling_plan("empty-plan")
s.click(*PEN_COLOUR_MENU)
s.click(*PEN_RED)
s.key("ctrl+r")
s.click(520, 420)
s.click(700, 560)
modify("Extrude Selection")
box_plan = s.shot("box-plan", 1)
drawn = footprint(empty_plan, box_plan, "box-footprint")
s.key("ctrl+4")
time.sleep(1.5)
s.move(1000, 1010)
view = pane_of(s.shot("box-3d-view", 1.5), "box-3d-view")
w, h, x, y = colour_box(view, RED) or (0, 0, 0, 0)
s.check("the 3D view (Ctrl+4) shows the whole red box, clear of the pane's sides",
        w >= PANE_W // 5 and h >= PANE_H // 10 and x >= 10 and y >= 10 and x + w <= PANE_W - 10
        and y + h <= PANE_H - 10, f"red pixels span {w}x{h}+{x}+{y} of the {PANE_W}x{PANE_H} pane")

# The box saved as 3DMF: Save As in the modelling plan with the 3DMF type
# chosen in the Files of type list.
s.key("ctrl+3")
s.save_as("box.3dmf", kind=THREE_DMF)
s.key("Return")
s.check("Save As with the 3DMF type writes box.3dmf",
        s.wait_for_file("box.3dmf") and (s.drawings / "box.3dmf").read_bytes().startswith(b"3DMF"),
        f"files: {s.files()}")

# Shading: Modify > Point Light and a click place a light below and left of
# the box in plan, behind the eye that Modify > Viewpoint puts beside the
# box's near corner (two clicks in plan), above its top (two clicks in the
# side view that follows) and looking down at it. Modify > Shaded then
# renders three faces: the two sides that face the light lit differently,
# the top (level with the light) by the ambient light alone; none is black.
modify("Point Light")
s.click(380, 960)
modify("Viewpoint")
s.click(300, 800)
s.click(610, 490)
s.move(1000, 1010)
s.shot("viewpoint-side-view", 1)
s.click(209, 250)
s.click(600, 450)
s.key("ctrl+4")
time.sleep(1.5)
s.move(1000, 1010)
wire = pane_of(s.shot("box-from-corner", 1.5), "box-from-corner")
w, h, x, y = colour_box(wire, RED) or (0, 0, 0, 0)
modify("Shaded")
shaded = pane_of(s.shot("box-shaded", 3), "box-shaded")
inside = f"{w}x{h}+{x}+{y}"
run("convert", str(shaded), "-crop", inside, "+repage", str(s.work / "box-shaded-crop.png"))
_, lit = lit_box(s.work / "box-shaded-crop.png")
# The top face, the left side and the right side, sampled inside the
# silhouette that the wireframe's edges bound.
faces = [patch(shaded, x + w * fx // 100, y + h * fy // 100) for fx, fy in ((50, 10), (22, 55), (75, 55))]
apart = all(sum(abs(a - b) for a, b in zip(faces[i], faces[j])) >= 10 for i in range(3) for j in range(i))
s.check("Modify > Shaded with a point light shades the box's three faces apart, none black",
        w > 50 and h > 50 and lit >= w * h // 2 and apart and all(max(f) >= 20 for f in faces),
        f"{lit} of the {w}x{h} pixels round the box are not black; faces top, left, right {faces}")

# Revolving, in a fresh run: in a new modelling drawing with nothing
# selected, Modify > Revolve Selection draws the axis of revolution, a dotted
# line across the plan; a rectangle drawn wholly on one side of it becomes a
# solid turned about that line, whose extent in plan reaches as far across
# the line on the other side.
plan = fresh_modelling_plan("revolve-empty-plan")
modify("Revolve Selection")
axis_plan = s.shot("revolve-axis", 1)
axis = difference(pane_of(plan, "revolve-empty"), pane_of(axis_plan, "revolve-axis"), s.work / "axis.png")
axis_box, dots = lit_box(axis)
aw, ah, ax, ay = axis_box or (0, 0, 0, 0)
vertical = ah >= PANE_H * 3 // 4 and aw <= 3
horizontal = aw >= PANE_W * 3 // 4 and ah <= 3
length = ah if vertical else aw
s.check("Modify > Revolve Selection with nothing selected draws a dotted axis across the plan",
        (vertical or horizontal) and length // 5 <= dots <= length * 9 // 10,
        f"the pixels it changed span {aw}x{ah}+{ax}+{ay}, {dots} of them")
# The rectangle: 70 to 170 pixels from the axis, clear of the origin's
# marker.
if horizontal:
    line = ay + PANE_Y
    corners = ((700, line - 170), (800, line - 70))
else:
    line = ax + PANE_X
    corners = ((line + 70, 420), (line + 170, 500))
s.key("ctrl+r")
s.click(*corners[0])
s.click(*corners[1])
s.move(1000, 1010)
solid = difference(pane_of(axis_plan, "revolve-before"), pane_of(s.shot("revolved", 1.5), "revolved"),
                   s.work / "revolved.png")
rw, rh, rx, ry = lit_box(solid)[0] or (0, 0, 0, 0)
near, far = (ry + PANE_Y, ry + rh - 1 + PANE_Y) if horizontal else (rx + PANE_X, rx + rw - 1 + PANE_X)
s.check("a rectangle beside the drawn axis revolves into a solid symmetric about that axis",
        (vertical or horizontal) and near < line < far and abs((line - near) - (far - line)) <= 2
        and far - near >= 300,
        f"the solid spans {near} to {far} across the axis at {line} (the rectangle {corners})")

# The 3DMF file imported, in a fresh run: File > Import... in a new
# modelling drawing brings the box back standing as it stood: its plan
# footprint has the width and depth of the box drawn.
plan = fresh_modelling_plan("import-empty-plan")
s.import_file("box.3dmf")
time.sleep(1.5)
s.move(1000, 1010)
back = footprint(plan, s.shot("imported", 1.5), "imported-footprint")
s.check("the box saved as 3DMF and imported again keeps its footprint in plan",
        drawn[0] > 100 and drawn[1] > 100 and abs(back[0] - drawn[0]) <= 2 and abs(back[1] - drawn[1]) <= 2,
        f"{drawn[0]}x{drawn[1]} pixels drawn, {back[0]}x{back[1]} imported")

s.finish()
