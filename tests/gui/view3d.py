"""3D view: a user imports boxes and sees them in the 3D view as wireframe, as
hidden lines and shaded, and turns the 3D view into a drawing (Modify > 3D
View into Drawing), which the drafting view and the saved drawing show; with
the preference that sends shaded renderings to the 3D display window, Shaded
chosen in the modelling plan renders there."""

import time

from driver import BOX_3DMF, Session, differing_pixels, light_pixels, strokes_box, width

s = Session("view3d")
s.copy_in(BOX_3DMF, "box.3dmf")
(s.drawings / "box-ahead.3dmf").write_text("""3DMetafile ( 1 6 Normal tableofcontents0> )
	Box (
		 0  4  0
		 0  0  2
		 6  0  0
		-3 -2 -11
	)
""")
(s.drawings / "solid-pair.3dmf").write_text("""3DMetafile ( 1 6 Normal tableofcontents0> )
Box ( 0 4 0  0 0 2  6 0 0  -3 -2 -10 )
Box ( 0 8 0  0 0 2  6 0 0  0 -4 -16 )
""")
PANE = "1100x760+120+120"


def modify_3d(y):
    """The item at row y of the Modify menu scrolled to its end."""
    s.modify_scrolled()
    s.click(250, y)
    time.sleep(1.5)
    s.move(1000, 1010)


# The 3D view of an imported box: Modify > Hidden Lines, then Modify > 3D
# View into Drawing; the drafting view then shows the drawing the
# conversion made.
s.start(bars=False)
s.new_drawing()
s.key("ctrl+3")
s.import_file("box.3dmf")
time.sleep(1.5)
s.key("ctrl+2")
before = s.shot("drafting-before-conversion", 1)
s.key("ctrl+4")
time.sleep(1.5)
s.modify_scrolled()
s.click(260, 745)  # Hidden Lines
time.sleep(1.5)
s.shot("hidden-lines", 1)
s.modify_scrolled()
s.click(260, 815)  # 3D View into Drawing
time.sleep(1.5)
s.key("ctrl+2")
n = differing_pixels(before, s.shot("drafting-after-conversion", 1.5), "1000x900+8+48")
s.check("Modify > 3D View into Drawing adds the converted drawing", n > 200,
        f"{n} pixels changed in the drafting view")

# Modify > Standard View into Drawing, chosen in the 3D view, places the
# shaded rendering of the drafting view's area, seen from the plan: the
# picture covers the whole view with the rendering's white background.
s.key("ctrl+4")
time.sleep(1.5)
s.modify_scrolled()
s.click(260, 834)  # Standard View into Drawing
time.sleep(4)
s.key("ctrl+2")
time.sleep(1.5)
s.move(1000, 1010)
light = light_pixels(s.shot("drafting-standard-view", 1.5), "1000x900+8+48")
s.check("Modify > Standard View into Drawing places a rendering of the whole view",
        light >= 1000 * 900 // 2, f"{light} light pixels in the drafting view")

# The 3D view of the real program, in a fresh run with the palettes shown:
# a box imported into the modelling plan of a new drawing shows in the 3D
# view (Ctrl+4) as wireframe, as hidden lines and shaded (Modify menu),
# never as a pane of the drawing's black alone. A new drawing's eye stands
# at the origin and looks along +x: the box lies ahead of it.
s.stop()
s.start()
s.import_3d("box-ahead.3dmf")
s.move(1000, 1010)
wire = light_pixels(s.shot("view3d-wireframe", 1), PANE)
s.check("the 3D view shows the box as wireframe, light on the drawing's black", wire >= 400,
        f"{wire} light pixels in the pane")
modify_3d(744)  # Hidden Lines
hidden = light_pixels(s.shot("view3d-hidden-lines", 1), PANE)
s.check("Modify > Hidden Lines shows the box's visible edges", 300 <= hidden < wire,
        f"{hidden} light pixels in the pane, {wire} as wireframe")
modify_3d(762)  # Shaded
total = 1100 * 760
light = light_pixels(s.shot("view3d-shaded", 3), PANE)
s.check("Modify > Shaded renders the box on the rendering's background", total // 2 <= light <= total - 2000,
        f"{light} of {total} pixels light in the pane")
modify_3d(726)  # Wireframe
again = light_pixels(s.shot("view3d-wireframe-again", 1), PANE)
s.check("Modify > Wireframe draws the wireframe again", again == wire, f"{again} light pixels, {wire} before")

# Zoom In (F7) pressed in the 3D view seen in perspective, which the plan's
# zoom does not reach, is refused: the modelling plan keeps its zoom.
s.key("ctrl+3")
time.sleep(1.5)
s.move(1000, 1010)
plan = s.shot("plan-before-zoom-key", 1)
s.key("ctrl+4")
time.sleep(1.5)
s.key("F7")
time.sleep(1)
s.key("ctrl+3")
time.sleep(1.5)
s.move(1000, 1010)
n = differing_pixels(plan, s.shot("plan-after-zoom-key", 1), PANE)
s.check("F7 in the 3D view in perspective leaves the modelling plan's zoom alone", n <= 50,
        f"{n} pixels of the plan changed")

# Seen in parallel projection (Modify > Parallel) the 3D view shows the box
# at the plans' zoom, and F7 zooms it in: twice as wide.
s.key("ctrl+4")
time.sleep(1.5)
modify_3d(708)  # Parallel
parallel = strokes_box(s.shot("parallel", 1), PANE)
s.key("F7")
time.sleep(1.5)
s.move(1000, 1010)
zoomed = strokes_box(s.shot("parallel-zoomed-in", 1), PANE)
s.check("F7 in the 3D view in parallel projection zooms the 3D view in",
        width(parallel) >= 40 and 1.7 <= width(zoomed) / max(width(parallel), 1) <= 2.3,
        f"the box {width(parallel)} pixels wide, {width(zoomed)} after F7")

# The solid pair, in a fresh run: two boxes ahead of a new drawing's eye,
# the far one partly behind the near one. As hidden lines the 3D view
# leaves out the far box's covered edges; Modify > 3D View into Drawing
# then adds the converted group, which the drawing saved again carries.
s.stop()
s.start()
s.new_drawing()
s.key("ctrl+3")
s.import_file("solid-pair.3dmf")
time.sleep(1.5)
s.save_as("pair-before.obx")
s.key("ctrl+4")
time.sleep(1.5)
s.move(1000, 1010)
wire = light_pixels(s.shot("solid-pair-wireframe", 1), PANE)
modify_3d(744)  # Hidden Lines
hidden_shot = s.shot("solid-pair-hidden-lines", 1)
hidden = light_pixels(hidden_shot, PANE)
s.check("the solid pair as hidden lines loses the far box's covered edges",
        wire >= 600 and 300 <= hidden <= wire * 3 // 4,
        f"{wire} light pixels as wireframe, {hidden} as hidden lines")
modify_3d(815)  # 3D View into Drawing
# The part of the pane under the menu, opened again and closed, is drawn
# anew: still the hidden lines seen through the 3D view's camera.
s.modify_scrolled()
s.key("Escape")
time.sleep(1)
s.move(1000, 1010)
n = differing_pixels(hidden_shot, s.shot("solid-pair-hidden-after-conversion", 1), PANE)
s.check("after 3D View into Drawing the 3D view still shows its hidden lines", n <= 50,
        f"{n} pixels of the pane changed")
s.save_as("pair-converted.obx")


def size(name):
    path = s.drawings / name
    return path.stat().st_size if path.exists() else 0


before, after = size("pair-before.obx"), size("pair-converted.obx")
s.check("Modify > 3D View into Drawing adds the converted group to the drawing",
        before > 0 and after >= before + 300,
        f"the saved drawing has {before} bytes before, {after} after the conversion")

# Back in wireframe, converted once more: Edit > Copy in the 3D view still
# copies the edges, which Edit > Paste puts into the drafting view.
modify_3d(726)  # Wireframe
modify_3d(815)  # 3D View into Drawing
s.key("ctrl+c")
time.sleep(1.5)
s.key("ctrl+2")
time.sleep(1.5)
s.move(1000, 1010)
unpasted = s.shot("solid-pair-drafting-before-paste", 1)
s.key("ctrl+v")
time.sleep(2)
s.move(1000, 1010)
n = differing_pixels(unpasted, s.shot("solid-pair-drafting-pasted", 1), "1000x900+8+48")
s.check("the 3D view's wireframe copied after a conversion pastes into the drafting view", n > 200,
        f"{n} pixels changed in the drafting view")

# The 3D display window, in a fresh run: the box imported into the modelling
# plan; Window > 3D Display... opens the drawing's 3D window beside the plan
# (tiled) with the render options over it; cancelled, the window shows the
# box as wireframe, and Modify > Shaded renders it shaded there.
DISPLAY_PANE = "600x880+650+92"
s.stop()
s.start()
s.new_drawing()
s.key("ctrl+3")
s.import_file("box-ahead.3dmf")
time.sleep(1.5)
plan = s.shot("display-before", 1)
s.menu((279, 9), (310, 184))  # Window > 3D Display...
options = s.shot("display-render-options", 2)
n = differing_pixels(plan, options, "400x300+440+270")
s.check("Window > 3D Display... shows the render options of the display", n > 20000,
        f"{n} pixels changed where the dialog shows")
s.key("Escape")
s.move(1000, 1010)
wire = light_pixels(s.shot("display-window-wireframe", 1.5), DISPLAY_PANE)
s.check("the 3D display window opens beside the plan and shows the box as wireframe", 200 <= wire < 20000,
        f"{wire} light pixels in the display window")
modify_3d(762)  # Shaded
total = 600 * 880
light = light_pixels(s.shot("display-window-shaded", 3), DISPLAY_PANE)
s.check("Modify > Shaded renders the box in the 3D display window", total // 2 <= light <= total - 2000,
        f"{light} of {total} pixels light in the display window")

# The preference that sends shaded renderings to the 3D display window, in a
# fresh run: its check box on the General page of File > Preferences...
# turned on, Modify > Shaded is offered in the modelling plan and opens the
# drawing's 3D window beside it, which renders the box shaded; the plan
# stays as it was.
PLAN_PANE = "560x860+20+92"
s.stop()
s.start()
s.menu((18, 9), (60, 387))  # File > Preferences...
s.click(433, 575)  # Shaded renders in the 3D View window
s.click(809, 611)  # OK
s.new_drawing()
s.key("ctrl+3")
s.import_file("box-ahead.3dmf")
time.sleep(1.5)
s.move(1000, 1010)
plan = light_pixels(s.shot("preference-plan", 1), PLAN_PANE)
modify_3d(762)  # Shaded
shot = s.shot("preference-shaded", 3)
light = light_pixels(shot, DISPLAY_PANE)
s.check("with the preference, Modify > Shaded in the plan renders in the 3D display window",
        total // 2 <= light <= total - 2000, f"{light} of {total} pixels light where the 3D window opens")
after = light_pixels(shot, PLAN_PANE)
s.check("the modelling plan is not shaded", after <= plan + 2000,
        f"{plan} light pixels in the plan before, {after} after")

# The layer display modes of the Layer menu, chosen in the 3D view of a
# fresh run: the view is drawn again as a wireframe of what the mode leaves
# visible. With nothing selected, Show Selection Only leaves the pane of the
# shaded box empty; Show All Layers brings the box back as the wireframe.
s.stop()
s.start()
s.import_3d("box-ahead.3dmf")
s.key("ctrl+3")
time.sleep(1)
s.key("ctrl+shift+a")  # Edit > Deselect All
time.sleep(1)
s.key("ctrl+4")
time.sleep(1.5)
s.move(1000, 1010)
wire = light_pixels(s.shot("layers-wireframe", 1), PANE)
modify_3d(762)  # Shaded
s.shot("layers-shaded", 3)
s.menu((133, 9), (189, 173))  # Layer > Show Selection Only
s.move(1000, 1010)
light = light_pixels(s.shot("layers-selection-only", 3), PANE)
s.check("Layer > Show Selection Only in the shaded 3D view draws it again, empty without a selection",
        light == 0, f"{light} light pixels in the pane")
s.menu((133, 9), (177, 156))  # Layer > Show All Layers
s.move(1000, 1010)
again = light_pixels(s.shot("layers-all", 3), PANE)
s.check("Layer > Show All Layers in the 3D view shows the box again as wireframe",
        wire >= 400 and again == wire, f"{again} light pixels, {wire} as wireframe before")

# The same modes from the mode bar (View > Show Strip C): its layer display
# pop-up lists All Layers, Current Layer and Selection; Selection empties
# the pane, All Layers brings the wireframe back.
BAR_PANE = "1100x760+120+160"
s.menu((86, 9), (125, 799))  # View > Show Strip C
s.move(1000, 1010)
wire = light_pixels(s.shot("layers-mode-bar", 1.5), BAR_PANE)
s.click(152, 74)  # the layer display pop-up
s.click(152, 130)  # Selection
s.move(1000, 1010)
light = light_pixels(s.shot("layers-mode-bar-selection", 2), BAR_PANE)
s.click(152, 74)
s.click(152, 93)  # All Layers
s.move(1000, 1010)
again = light_pixels(s.shot("layers-mode-bar-all", 2), BAR_PANE)
s.check("the mode bar's layer display pop-up shows the selection only, then all layers, in the 3D view",
        wire >= 400 and light == 0 and again == wire,
        f"{wire} light pixels, {light} with the selection only, {again} with all layers")

# The other list from the mode bar, in a fresh run: with a box imported in
# the modelling mode the drafting view is empty; the mode bar's other-list
# pop-up (View > Show Strip C) shows the 3D list in it with Show 3D List and
# takes it away again with Hide 3D List.
s.stop()
s.start()
s.new_drawing()
s.key("ctrl+3")
s.import_file("box.3dmf")
time.sleep(1.5)
s.key("ctrl+2")
time.sleep(1)
s.menu((86, 9), (125, 799))  # View > Show Strip C
s.move(1000, 1010)
hidden = s.shot("other-list-hidden", 1.5)
s.click(257, 94)  # the other-list pop-up
s.shot("other-list-popup", 1)
s.click(257, 131)  # Show 3D List
time.sleep(1)
s.shot("other-list-note", 0.5)
s.key("Return")  # the note on the other list
s.move(1000, 1010)
shown = s.shot("other-list-shown", 2)
s.click(257, 94)
s.click(257, 113)  # Hide 3D List
s.move(1000, 1010)
again = s.shot("other-list-hidden-again", 2)
n = differing_pixels(hidden, shown, BAR_PANE)
back = differing_pixels(hidden, again, BAR_PANE)
s.check("the mode bar's other-list pop-up shows the 3D list in the drafting view and hides it again",
        n > 200 and back < 20, f"{n} pixels changed when shown, {back} after hiding it")

s.finish()
