"""3D modelling: a user switches a drawing to the 3D view and turns it with the
standard views, imports a 3DMF box, draws a block in the modelling plan and
undoes it, places a light and sets the eye point, whose wedge shows while
the second point moves and whose clicks turn the 3D window's view; sees
the sweep sections window list a rectangle drawn while it is open; and
sees a block drawn in the modelling plan framed whole in the 3D view, and
framed again by Fit Drawing after the eye was put inside it; sees a 3DMF
whose references multiply past what an import makes refused with an alert;
switches the top cap of extrusions off and on in the mode bar; starts a
line on a block's corner with Snap to Elements; and sees a profile drawn
across the spin axis refused and not kept."""

import time

from driver import (AREA, BOX_3DMF, Session, colour_pixels, column, difference,
                    differing_pixels, handles_box, light_pixels, pixel, strokes_box, view_angles)

s = Session("model3d")
s.copy_in(BOX_3DMF, "box.3dmf")

# The 3D view: a new drawing switched to 3D mode shows the 3D pane on the
# 3D-look grey; the View menu's standard views set the view angles, read
# back from the saved drawing's 3D display section.
s.start(bars=False)
s.new_drawing()
s.key("ctrl+4")
s.move(1000, 950)
# The 3D pane replaces the plan: its display draws the (still empty) 3D
# model on the drawing's background, with no grid dots and no 2D lines.
light = light_pixels(s.shot("three-d-mode", 1), "600x400+300+300")
s.check("3D View (Ctrl+4) shows the 3D pane", light == 0, f"{light} light pixels where the empty 3D display belongs")
s.click(86, 9)
s.shot("view-menu-open")
s.click(120, 101)  # View > Right Side
s.save_as("solid3d")
angles = view_angles(s.drawings / "solid3d.obx")
s.check("View > Right Side turns the 3D view to azimuth 180, elevation 0", angles == (180, 0),
        f"saved azimuth and elevation {angles}")
s.menu((86, 9), (120, 47))  # View > Underside
s.save_as("solid3d-under")
angles = view_angles(s.drawings / "solid3d-under.obx")
s.check("View > Underside turns it to azimuth -90, elevation 90", angles == (-90, 90),
        f"saved azimuth and elevation {angles}")
s.shot("three-d-underside")

# An imported 3DMF box in a new drawing seen in the modelling plan:
# File > Import..., the file's name, Return. The mesh comes in selected, and
# its outline is drawn between its four handles, light on the dark drawing
# although the file gives it no colour. The handles are what stays of the
# light pixels the import added after a 2 x 2 erosion (lines are one pixel
# wide); the strokes and the handles around them are measured in the
# handles' box grown by 12 pixels.
s.new_drawing()
s.key("ctrl+3")
empty = s.shot("3dmf-empty", 1)
s.import_file("box.3dmf")
time.sleep(1.5)
shot = s.shot("3dmf-box", 1)
wa, ha, xa, ya = handles_box(difference(empty, shot, s.work / "3dmf-added.png"), AREA) or (0, 0, 0, 0)
around = f"{wa + 24}x{ha + 24}+{8 + xa - 12}+{48 + ya - 12}"
wh, hh, xh, yh = handles_box(shot, around) or (0, 0, 0, 0)
wb, hb, xb, yb = strokes_box(shot, around) or (0, 0, 0, 0)
s.check("an imported 3DMF box is drawn between its handles",
        wa > 100 and wh > 100 and wb > 100 and hb > 40 and xb >= xh and yb >= yh
        and xb + wb <= xh + wh and yb + hb <= yh + hh and wh - wb < 24 and hh - hb < 8,
        f"in {around}: strokes {wb}x{hb}+{xb}+{yb}, handles {wh}x{hh}+{xh}+{yh}")

# The 3D drawing mode, in a fresh run (no floating window covers the plan):
# the modelling plan (Ctrl+3) takes a rectangle drawn there as the outline
# of a block extruded between the working planes; its edges show in the
# plan, and Undo takes the block away.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+3")
s.move(1000, 950)
before = s.shot("block-empty", 1)
s.key("ctrl+r")
s.click(520, 420)
s.click(700, 560)
s.move(1000, 950)
added = strokes_box(difference(before, s.shot("block-drawn", 1), s.work / "block-added.png"), AREA) or (0, 0, 0, 0)
s.check("a rectangle drawn in the modelling plan becomes a block",
        150 <= added[0] <= 200 and 120 <= added[1] <= 165,
        f"added strokes {added[0]}x{added[1]} (an alert instead of the block is wider)")
s.key("ctrl+z")
s.move(1000, 950)
left = light_pixels(difference(before, s.shot("block-undone", 1), s.work / "block-left.png"), AREA)
s.check("Undo takes the block away", left <= 20, f"{left} pixels still differ")

# A light and the 3D view's eye point, in a fresh run with the bars shown:
# in the modelling mode, Modify > Point Light and one click place a light,
# whose symbol shows in plan; Modify > Viewpoint in Plan and two clicks set
# the eye and the direction of the 3D view, which the saved drawing keeps.
s.stop()
s.start()
s.new_drawing()
s.key("ctrl+3")
time.sleep(1)
lit0 = light_pixels(s.shot("before-light"), "40x40+620+480")
s.click(225, 9)  # Modify > Point Light: the last enabled item of the menu
s.key("Up")
s.key("Return")
s.click(640, 500)
s.move(1000, 950)
lit = light_pixels(s.shot("light-placed", 1), "40x40+620+480")
s.check("Modify > Point Light and a click place a light whose symbol shows", lit > lit0 + 20,
        f"{lit0} then {lit} light pixels around the click")
s.modify_scrolled()
s.click(260, 618)  # Modify > Viewpoint in Plan
s.click(400, 700)
s.click(640, 500)
s.move(1000, 950)
time.sleep(1)
s.save_as("eyepoint")
angles = view_angles(s.drawings / "eyepoint.obx")
# The eye looks from the first click toward the second: up and to the right
# on the screen, an azimuth between 180 and 270.
s.check("Modify > Viewpoint in Plan and two clicks in plan turn the 3D view toward the second click",
        angles is not None and 180 < angles[0] < 270, f"saved azimuth and elevation {angles}")

# A view tool seen in the 3D window, in a fresh run: the imported box in the
# 3D view from the right side; in the modelling plan Modify > Viewpoint
# Height shows its field-of-view wedge light on the dark drawing while the
# second point moves, and its two clicks turn the 3D window's view.
s.stop()
s.start()
s.import_3d("box.3dmf")
s.menu((86, 9), (120, 101))  # View > Right Side
s.move(1000, 950)
before = s.shot("view-tool-3d-before", 1.5)
s.key("ctrl+3")
time.sleep(1)
s.modify_scrolled()
s.click(260, 618)  # Viewpoint in Plan
s.move(1000, 950)
plan = s.shot("view-tool-chosen", 1)
s.click(300, 800)
s.move(700, 400, 0.3)
s.move(720, 420)
lit = differing_pixels(plan, s.shot("view-tool-wedge", 1), "1180x860+70+90")
s.check("the eye tool's wedge shows on the dark modelling plan", lit > 300,
        f"{lit} pixels changed while the second point moved")
s.click(720, 420)
s.key("ctrl+4")
time.sleep(1.5)
s.move(1000, 950)
n = differing_pixels(before, s.shot("view-tool-3d-after", 1.5), "1180x860+70+90")
s.check("Modify > Viewpoint in Plan and two clicks turn the 3D window's view", n > 500,
        f"{n} pixels changed in the 3D window")

# The sweep sections window follows the drawing: View > Sweep Sections lists
# the drawing's rectangle; a second rectangle drawn in the drawing window
# right away (the keys went back to the drawing when the window opened)
# shows as a second row without the window being opened again.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+r")
s.click(560, 460)
s.click(720, 560)
s.menu((90, 9), (127, 979))  # View > Sweep Sections
SECOND_ROW = "160x12+312+115"
one = colour_pixels(s.shot("sweep-sections-one", 1), SECOND_ROW, "FFFFFF")
s.key("ctrl+r")
s.click(300, 700)
s.click(400, 800)
two = colour_pixels(s.shot("sweep-sections-two", 1), SECOND_ROW, "FFFFFF")
s.check("the sweep sections window lists a rectangle drawn while it is open", one < 100 < two,
        f"{one} white pixels in the second row before, {two} after")

# The 3D view frames what was drawn, in a fresh run: a rectangle drawn in
# the modelling plan becomes a block, and the 3D view (Ctrl+4), with no eye
# point ever set, shows the whole block inside the pane, clear of its
# sides, rather than one edge of it seen from within.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+3")
s.key("ctrl+r")
s.click(520, 420)
s.click(700, 560)
s.key("ctrl+4")
time.sleep(1.5)
s.move(1000, 1010)
pane_w, pane_h = (int(v) for v in AREA.split("+")[0].split("x"))
w, h, x, y = strokes_box(s.shot("block-in-3d-view", 1.5), AREA) or (0, 0, 0, 0)
s.check("the 3D view (Ctrl+4) shows the whole block without an eye point set",
        w >= pane_w // 5 and h >= pane_h // 10 and x >= 10 and y >= 10
        and x + w <= pane_w - 10 and y + h <= pane_h - 10,
        f"the block's edges span {w}x{h}+{x}+{y} of the {AREA} pane")

# Fit Drawing frames it again: Modify > Viewpoint in Plan puts the eye inside
# the block, looking along the plan's x axis, so the 3D view shows its edges
# from within; Draw > Selection (Ctrl+1) ends the eye tool and View > Zoom >
# Fit Drawing (whose submenu the eye tool had disabled) frames the whole
# block seen along that direction.
s.key("ctrl+3")
s.modify_scrolled()
s.click(260, 618)  # Viewpoint in Plan
s.click(610, 490)
s.click(900, 490)
s.key("ctrl+4")
time.sleep(1.5)
s.move(1000, 1010)
# The pane's top and bottom rows: edges seen from inside the block run
# through them.
PANE_EDGES = ("1240x2+8+50", "1240x2+8+944")
inside = sum(light_pixels(s.shot("block-from-inside", 1.5), a) for a in PANE_EDGES)
s.key("ctrl+1")
s.click(86, 9)  # View > Zoom > Fit Drawing, through the submenu
s.move(120, 228, 0.8)
s.move(480, 228, 0.5)
s.move(480, 282, 0.4)
s.click(480, 282)
s.move(1000, 1010)
fitted = s.shot("block-fitted", 1.5)
through = sum(light_pixels(fitted, a) for a in PANE_EDGES)
w, h, x, y = strokes_box(fitted, AREA) or (0, 0, 0, 0)
s.check("View > Zoom > Fit Drawing after the eye tool shows the whole block again",
        inside > 0 and through == 0 and w >= pane_w // 5 and h >= pane_h // 10 and x >= 10
        and y >= 10 and x + w <= pane_w - 10 and y + h <= pane_h - 10,
        f"{inside} light pixels on the pane's top and bottom rows from inside, {through} "
        f"fitted; the fitted block's edges span {w}x{h}+{x}+{y}")

# A 3DMF file of 30 groups, each naming the next three times: File > Import
# into the modelling plan refuses it at once with an alert (its caption in
# the middle of the screen) that blames the references.
s.copy_in(s.fixture("fixtures/fuzz/threedmf/references_30_groups_x3.3dmf"), "references.3dmf")
s.new_drawing()
s.key("ctrl+3")
time.sleep(0.5)
s.import_file("references.3dmf")
caption, _ = s.measure_until("references-refused",
                             lambda shot: colour_pixels(shot, "400x150+440+260", "000080"),
                             lambda n: n > 2500)
s.check("File > Import of a 3DMF whose references multiply past what an import makes is refused",
        caption > 2500, f"{caption} caption pixels of an alert in the middle of the screen")
s.key("Return")

# In a fresh run with the bars, the mode bar (View > Show Strip C) shows the
# extrusion options in the modelling mode: a click on Top takes its check
# away and it stays away once the program has prepared its menus again; a
# second click puts it back.
s.stop()
s.start(bars=True)
s.new_drawing()
s.menu((86, 9), (125, 799))  # View > Show Strip C
s.key("ctrl+3")
s.move(700, 700)
on = s.shot("top-cap-on", 1.5)
looks = []
for step in ("top-cap-off", "top-cap-on-again"):
    s.click(431, 74)  # the Top check box
    s.move(700, 700)
    s.click(18, 9)  # File: the menus are prepared
    s.key("Escape")
    looks.append(differing_pixels(on, s.shot(step, 1.5), "14x14+424+67"))
s.check("the mode bar's Top box switches the top cap off and on", looks[0] > 10 and looks[1] < 3,
        f"{looks[0]} pixels of the box differ after one click, {looks[1]} after two")
# The mode bar's plane pop-up lists the drawing's plane pairs by name: a
# new drawing has one, the storey, and its list opens with that one row.
s.click(260, 74)
listed = column(s.shot("plane-pop-up-open", 1), 300, 82, 120)
s.key("Escape")
# Past the pop-up's own frame, the rows of the list: white, or highlighted.
inside = [c in ("FFFFFF", "000080") for c in listed]
first = inside.index(True) if True in inside else len(inside)
rows = (inside[first:] + [False]).index(False)
s.check("the plane pop-up lists the one plane pair of a new drawing", 8 <= rows <= 26,
        f"the open list reaches {rows} pixels below the pop-up: {listed[:40]}")

# Snap to Elements reaches the solids of the modelling plan: with the grid
# off, a block drawn there and a line started five pixels off its corner,
# the line starts at the corner (the pixels between lie on it).
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+3")
s.menu((90, 10), (125, 513))  # View > Snap to Grid, off
s.menu((90, 10), (140, 532))  # View > Snap to Elements, on
s.key("ctrl+r")
s.click(400, 400)
s.click(600, 600)
s.key("ctrl+l")
s.click(604, 604)
s.click(700, 700)
s.key("ctrl+1")
s.click(1000, 950)
shot = s.shot("line-from-block-corner", 1)
between = sum(light_pixels(shot, f"1x1+{x}+{x}") for x in (601, 602, 603))
s.check("Snap to Elements: a line started near a block's corner in the modelling plan starts on it",
        between == 3, f"{between} of the 3 pixels between the corner and the click lit")

# A profile that Revolve refuses is not kept out of sight: in a new drawing's
# modelling plan Modify > Revolve Selection makes revolving the mode and
# Modify > Spin Centre's click sets the axis; a rectangle drawn across the
# axis is refused with a message, and after OK neither the plan nor
# Drafting (Ctrl+2), which shows the 2D elements, holds it. A fresh run:
# the Modify menu opens at its top.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+3")
s.menu((224, 10), (271, 754))  # Modify > Revolve Selection
s.menu((224, 10), (253, 771))  # Modify > Spin Centre
# The spin centre tool shows a cross through the pointer as it moves.
s.move(500, 300, 0.2)
s.move(520, 320, 0.2)
cross = s.shot("spin-centre-cross", 0.5)
# The cross lies on the grid point nearest the pointer: bands of 13 rows
# hold its line, grid dots and the axis line crossing them.
along, old_row = light_pixels(cross, "200x13+560+314"), light_pixels(cross, "200x13+560+285")
s.check("Modify > Spin Centre shows a cross at the pointer that follows it",
        along >= 190 and along - old_row >= 150, f"{along} light pixels along the cross, {old_row} where it was")
s.click(640, 500)
s.key("ctrl+2")
s.move(1000, 950)
drafting0 = s.shot("revolve-drafting-before", 1)
s.key("ctrl+3")
s.move(1000, 950)
plan0 = s.shot("revolve-plan-before", 1)
s.key("ctrl+r")
s.click(560, 420)
s.click(720, 580)
alert = s.shot_until("revolve-refused", 500, 301, "000080")
s.key("Return")
s.move(1000, 950)
plan1 = s.shot("revolve-plan-after", 1)
s.key("ctrl+2")
s.move(1000, 950)
drafting1 = s.shot("revolve-drafting-after", 1)
ROUND_AXIS = "240x240+520+380"
in_plan = differing_pixels(plan0, plan1, ROUND_AXIS)
in_drafting = differing_pixels(drafting0, drafting1, ROUND_AXIS)
s.check("a rectangle across the spin axis is refused and kept neither in the plan nor in Drafting",
        pixel(alert, 500, 301) == "000080" and in_plan == 0 and in_drafting == 0,
        f"message title {pixel(alert, 500, 301)}; {in_plan} pixels changed in the plan, "
        f"{in_drafting} in Drafting")

s.finish()
