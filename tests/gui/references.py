"""References and editions: a user publishes an area of a drawing and subscribes
to it from another, which keeps drawing it with its source gone and shows
the source's deletion in the References window; publishes a selection as
an edition whose subscriber follows what the publisher saves."""

import time

from driver import Session, colour_pixels, light_pixels, pixel, strokes_box

s = Session("references")

# External references: Draw > Publish Reference frames an area around a line
# and names it "Kitchen of the north wing ground floor" (a frame keeps 31
# characters of it); saved as S, the drawing is closed. In a new drawing
# Draw > Subscribe Reference asks for S, the add-xref dialog offers
# the kitchen and OK places it where it lies in S. Saved as R, S moved away
# and R reopened, the reference still draws (its copy is in R). With S back
# and the References window open, deleting S turns the reference's row to
# the missing picture within 6 seconds.
s.start()
s.new_drawing()
s.menu((178, 10), (190, 92))  # Draw > Line
s.click(470, 350)
s.click(650, 380)
s.menu((178, 10), (228, 905))  # Draw > Publish Reference
s.click(400, 300)
s.click(720, 560)
time.sleep(0.8)
s.type("Kitchen of the north wing ground floor")
s.key("Return")
time.sleep(0.8)
# Edit > Show References hides the frame at once, and shows it again.
s.move(1000, 900)
edge = "280x7+420+297"  # along the frame's top side, away from the line
framed = light_pixels(s.shot("xref-frame-shown", 0.8), edge)
s.menu((50, 9), (115, 467))  # Edit > Show References
s.move(1000, 900)
hidden = light_pixels(s.shot("xref-frame-hidden", 0.8), edge)
s.menu((50, 9), (115, 467))  # Edit > Show References
s.move(1000, 900)
back = light_pixels(s.shot("xref-frame-back", 0.8), edge)
s.check("Edit > Show References hides the publication frame at once and shows it again",
        framed > 100 and hidden < framed / 4 and back > framed * 3 / 4,
        f"{framed} light pixels on the frame's side, {hidden} hidden, {back} shown again")
# A second frame named "Kitchen of the north wing ground floor annex", the
# same name in the 31 characters a frame keeps, is refused with the
# name-taken alert; its OK and the naming dialog's Cancel leave no second
# frame.
s.menu((178, 10), (228, 905))  # Draw > Publish Reference
s.click(660, 300)
s.click(860, 450)
time.sleep(0.8)
s.type("Kitchen of the north wing ground floor annex")
s.key("Return")
alert = s.shot("xref-name-taken", 1.5)
s.key("Return")
time.sleep(0.5)
s.key("Escape")
s.move(1000, 900)
second = light_pixels(s.shot("xref-no-second-frame", 0.8), "110x7+740+297")
s.check("a frame name that agrees with a kept one in its first 31 characters is refused",
        pixel(alert, 640, 323) == "000080" and second < 40,
        f"alert caption {pixel(alert, 640, 323)}, {second} light pixels where the second frame's side was")
s.save_as("S")
s.key("ctrl+w")
time.sleep(1)
s.new_drawing()
inside0 = light_pixels(s.shot("xref-empty-receiver"), "180x30+480+340")
s.menu((178, 10), (228, 924))  # Draw > Subscribe Reference
time.sleep(0.8)
s.type("S.obx")
s.key("Return")
shot = s.shot("xref-add-dialog", 2.5)
s.check("Draw > Subscribe Reference offers the publication in the add-xref dialog",
        pixel(shot, 470, 317) == "000080", f"the list's first row is {pixel(shot, 470, 317)}")
s.key("Return")
s.move(1000, 900)
inside = light_pixels(s.shot("xref-placed", 1.5), "180x30+480+340")
s.check("the reference draws the publication's line where it lies in the source", inside > inside0 + 60,
        f"{inside0} then {inside} light pixels along the line")
s.save_as("R")
s.key("ctrl+w")
time.sleep(1)
(s.drawings / "S.obx").rename(s.drawings / "S-away.obx")
s.key("ctrl+o")
time.sleep(0.6)
s.type("R.obx")
s.key("Return")
s.move(1000, 900)
again = light_pixels(s.shot("xref-reopened-without-source", 2), "180x30+480+340")
s.check("reopened with its source gone, the reference still draws", again > inside0 + 60,
        f"{inside0} light pixels before, {again} after reopening")
(s.drawings / "S-away.obx").rename(s.drawings / "S.obx")
s.menu((50, 9), (90, 486))  # Edit > References...
green = colour_pixels(s.shot("xref-window", 2), "1280x1024+0+0", "10A020")
(s.drawings / "S.obx").unlink()
s.move(1000, 900)
red = colour_pixels(s.shot("xref-source-deleted", 6), "1280x1024+0+0", "D01010")
s.check("deleting the source turns its row to the missing picture without a click", green > 20 and red > 20,
        f"{green} green pixels before, {red} red pixels after")
# The window's pop-up item Remove..., confirmed, takes the reference out of
# the drawing (its frame's left side, left of the window, goes); Edit > Undo
# (Ctrl+Z) brings it back.
FRAME_SIDE = "8x150+396+330"
placed = light_pixels(s.shot("xref-before-remove", 0.5), FRAME_SIDE)
s.click(560, 94)  # the window's pop-up
s.click(560, 167)  # its fourth row: Remove...
s.shot("xref-remove-question", 1)
s.key("Return")
s.move(1000, 900)
removed = light_pixels(s.shot("xref-removed", 1), FRAME_SIDE)
s.click(1000, 800)  # the drawing, in front of the window's list again
s.key("ctrl+z")
s.move(1000, 900)
undone = light_pixels(s.shot("xref-remove-undone", 1), FRAME_SIDE)
s.check("the window's Remove... takes the reference out and Edit > Undo brings it back",
        placed > 20 and removed < placed / 4 and undone > placed * 3 / 4,
        f"{placed} light pixels on the frame's side, {removed} removed, {undone} after Undo")

# A DXF file of one line in its own dashed line type, subscribed from a new
# drawing of a fresh run: Draw > Subscribe Reference, the file, the options
# and the units dialogs' OK; View > Zoom > Fit Drawing shows the line
# dashed, in the file's line type brought into the drawing (its lengths are
# taken as lengths on paper, as the drawing's own line types are).
s.stop()
s.start()
(s.drawings / "rails.dxf").write_text(
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n70\n1\n0\nLTYPE\n2\nRAILS\n70\n0\n"
    "3\nRails\n72\n65\n73\n2\n40\n0.04\n49\n0.02\n49\n-0.02\n0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n6\nRAILS\n10\n0\n20\n0\n30\n0\n"
    "11\n10\n21\n0\n31\n0\n0\nENDSEC\n0\nEOF\n")
s.new_drawing()
s.menu((178, 10), (228, 924))  # Draw > Subscribe Reference
time.sleep(0.8)
s.type("rails.dxf")
s.key("Return")
s.shot("xref-dxf-options", 1.5)
s.key("Return")  # the options dialog's OK
s.shot("xref-dxf-units", 1.5)
s.key("Return")  # the units dialog's OK
time.sleep(1.5)
s.click(86, 9)  # View > Zoom > Fit Drawing, through the submenu
s.move(120, 228, 0.8)
s.move(480, 228, 0.5)
s.move(480, 282, 0.4)
s.click(480, 282)
s.move(1270, 1000)
shot = s.shot("xref-dxf-dashed", 1.5)
area = "800x760+440+120"  # right of where the View menu opens
box = strokes_box(shot, area)
lit = light_pixels(shot, f"{box[0]}x1+{box[2] + 440}+{box[3] + 120}") if box else 0
s.check("a DXF reference draws its line in the file's dashed line type",
        box is not None and box[0] > 200 and 0.3 * box[0] < lit < 0.8 * box[0],
        f"strokes {box}, {lit} light pixels along the line")

# Editions, in a fresh run: a rectangle drawn and published with Edit >
# Publish Selection... (the publish dialog names the edition plan.oed); a
# second drawing subscribes to it with Edit > Subscribe To...; the two
# drawings tiled side by side (the subscriber, in front, on the left); a
# rectangle drawn inside the publisher's frame and the publisher saved: the
# subscriber shows it too at its next idle.
s.stop()
s.start()
s.new_drawing()
s.key("ctrl+r")
s.click(560, 460)
s.click(720, 560)
s.menu((50, 9), (105, 449))  # Edit > Publish Selection...
time.sleep(1)
s.name_file("plan")
s.key("Return")
time.sleep(1.5)
edition = s.drawings / "plan.oed"
s.check("Edit > Publish Selection... writes the edition file", edition.exists() and edition.stat().st_size > 0,
        f"no plan.oed in {s.drawings}")
s.new_drawing()
s.menu((50, 9), (97, 611))  # Edit > Subscribe To...
time.sleep(1)
s.type("plan.oed")
s.key("Return")
time.sleep(1.5)
s.menu((279, 9), (310, 49))  # Window > Tile Vertically
s.move(1270, 1000)
subscriber_area = "540x800+80+100"
n1 = light_pixels(s.shot("subscribed", 1.5), subscriber_area)
s.click(900, 76)  # the publishing drawing, on the right
s.key("ctrl+r")
s.click(1210, 485)
s.click(1250, 540)
s.key("ctrl+s")
time.sleep(1)
s.name_file("publisher")
s.key("Return")
s.move(1270, 1000)
time.sleep(2.5)
n2 = light_pixels(s.shot("subscriber-updated", 1), subscriber_area)
s.check("the subscriber shows the edition, and what the publisher saves since", n1 > 300 and n2 > n1 + 40,
        f"{n1} light pixels in the subscriber after subscribing, {n2} after the publisher saved")

s.finish()
